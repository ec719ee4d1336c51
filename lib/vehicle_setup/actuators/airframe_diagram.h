#pragma once

#include <QWidget>
#include <functional>

#include "vehicle_setup/actuators/airframe_painter.h"

namespace kestrix {

// The motor layout drawing on a square of `side` logical pixels (times the page zoom). With a
// tap action, a click on a motor (inside the highlight set, when one is given) hands over its
// number.
class AirframeDiagram : public QWidget {
    Q_OBJECT
  public:
    using TapAction = std::function<void(int motor)>;

    AirframeDiagram(std::vector<MotorGeometry> motors, int side, QWidget* parent = nullptr, double zoom = 1.0);

    const AirframePainter& airframe() const { return _painter; }
    int side() const { return _side; }
    // Repaints only when the motors differ.
    void setMotors(std::vector<MotorGeometry> motors);
    void setHighlight(std::optional<QSet<int>> highlight);
    void setTapAction(TapAction action);

    // Where a motor is drawn in widget coordinates.
    QPointF motorPosition(int motor) const;
    std::optional<int> motorAt(QPointF point) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void restyle();

    AirframePainter _painter;
    int _side;
    double _zoom;
    TapAction _tap;
};

}  // namespace kestrix
