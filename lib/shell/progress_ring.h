#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace kestrix {

// A small indeterminate progress ring: an arc that turns while the widget is shown.
class ProgressRing : public QWidget {
    Q_OBJECT

  public:
    explicit ProgressRing(int diameter = 24, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {_diameter, _diameter}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    int _diameter;
    QVariantAnimation _turn;
};

}  // namespace kestrix
