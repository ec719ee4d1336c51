#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace kestrix {

// A channel's position drawn from its trim: a blue span from the trim to the value, a light
// marker on the value and a trim line. Repaints only when one of the three changes.
class RcBar : public QWidget {
    Q_OBJECT
  public:
    RcBar(int height, QColor lineColor, QWidget* parent = nullptr);

    // value and trim in 0..1; no value draws only the trim line.
    void setValue(std::optional<double> value, double trim);
    std::optional<double> value() const { return _value; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<double> _value;
    double _trim = 0.5;
    QColor _lineColor;
};

}  // namespace kestrix
