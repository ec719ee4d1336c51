/*
 * Shows the motor layout in a fixed-size square widget and turns clicks into motor numbers.
 * Drawing and hit testing are left to the painter, which works in unzoomed units, so positions are
 * multiplied by the zoom on the way out and divided by it on the way in. A change of motors or
 * highlight replaces the whole painter.
 */
#include "vehicle_setup/actuators/airframe_diagram.h"

#include <QMouseEvent>
#include <QPainter>

namespace kestrix {

AirframeDiagram::AirframeDiagram(std::vector<MotorGeometry> motors, int side, QWidget* parent, double zoom)
    : QWidget(parent), _painter(std::move(motors)), _side(side), _zoom(zoom) {
    setObjectName(QStringLiteral("airframeDiagram"));
    setFixedSize(qRound(side * zoom), qRound(side * zoom));
    restyle();
}

void AirframeDiagram::setMotors(std::vector<MotorGeometry> motors) {
    if (motors == _painter.motors()) return;
    // The old painter's highlight is carried over, so it survives a change of motors.
    _painter = AirframePainter(std::move(motors), _painter.highlight());
    restyle();
    update();
}

void AirframeDiagram::setHighlight(std::optional<QSet<int>> highlight) {
    if (highlight == _painter.highlight()) return;
    _painter = AirframePainter(_painter.motors(), std::move(highlight));
    update();
}

void AirframeDiagram::setTapAction(TapAction action) {
    _tap = std::move(action);
    restyle();
}

void AirframeDiagram::restyle() {
    setAccessibleName(airframeAccessibleText(_painter.motors()));
    setCursor(_tap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QPointF AirframeDiagram::motorPosition(int motor) const {
    for (const auto& m : _painter.motors()) {
        if (m.number == motor) return _painter.centreOf(_side, m) * _zoom;
    }
    return {};
}

std::optional<int> AirframeDiagram::motorAt(QPointF point) const { return _painter.motorAt(_side, point / _zoom); }

void AirframeDiagram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.scale(_zoom, _zoom);
    _painter.paint(painter, _side);
}

void AirframeDiagram::mouseReleaseEvent(QMouseEvent* event) {
    if (!_tap || event->button() != Qt::LeftButton) return;
    const std::optional<int> motor = motorAt(event->position());
    if (!motor || _painter.dimmed(*motor)) return;
    // The action may replace this drawing.
    TapAction tap = _tap;
    // The copy keeps the function alive if the action deletes this widget or sets another one, so
    // no member may be touched after this call.
    tap(*motor);
}

}  // namespace kestrix
