/*
 * Decides how a vehicle's marker looks and draws it. vehicleMarkerLook reduces status, freshness
 * and selection to a plain comparable value; setLook stores it and asks for a redraw when it
 * differs; paint works from the stored look plus the map's rotation. vehicleMarkerOrder separately
 * gives the stacking, so a selection affects both colour and order.
 */
#include "flight_view/vehicle_marker.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <numbers>

#include "core/app_theme.h"
#include "core/status_colors.h"

namespace kestrix {

using namespace status_colors;

VehicleMarkerLook vehicleMarkerLook(const DroneStatus& status, VehicleFreshness freshness, bool selected,
                                    bool severalVehicles) {
    VehicleMarkerLook look;
    const bool offline = freshness == VehicleFreshness::offline;
    // Offline is tested first: a selected vehicle that goes offline loses its red but keeps the
    // selected flag, and with it the thicker outline.
    look.color = offline    ? color(kMuted)
                 : selected ? color(kPinkRed)
                            : AppTheme::vehicleColor(status.systemId);
    look.opacity = offline ? 0.45 : 1.0;
    if (status.attitude) {
        look.rotation = status.attitude->yaw;
    } else if (status.heading) {
        // The heading comes in degrees, the look holds radians: 90 becomes about 1.571. With
        // neither yaw nor heading the arrow keeps rotation 0 and points north.
        look.rotation = *status.heading * std::numbers::pi / 180.0;
    }
    if (severalVehicles) look.label = QString::number(status.systemId);
    look.selected = selected;
    return look;
}

std::vector<const DroneStatus*> vehicleMarkerOrder(const TelemetryState& state) {
    // The pointers lead into the given state, so they hold only while that state lives and its
    // vehicles stay unchanged.
    std::vector<const DroneStatus*> order;
    order.reserve(state.vehicles.size());
    for (const auto& [systemId, status] : state.vehicles)
        if (status.position) order.push_back(&status);
    const std::optional<int> selected = state.selectedSystemId;
    std::stable_sort(order.begin(), order.end(), [selected](const DroneStatus* a, const DroneStatus* b) {
        const bool aLast = selected && a->systemId == *selected;
        const bool bLast = selected && b->systemId == *selected;
        // Vehicles 1, 2 and 3 with 1 selected come out as 2, 3, 1. If the selected one has no
        // position, plain id order results.
        if (aLast != bLast) return bLast;
        return a->systemId < b->systemId;
    });
    return order;
}

QPainterPath aircraftArrowPath(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    // In a 44 x 44 box the tip is at (22, 2), the rear corners at (39, 39) and (5, 39), the notch
    // at (22, 29.92).
    path.moveTo(w / 2.0, 2.0);
    path.lineTo(w - 5.0, h - 5.0);
    path.lineTo(w / 2.0, 0.68 * h);
    path.lineTo(5.0, h - 5.0);
    path.closeSubpath();
    return path;
}

VehicleMapMarker::VehicleMapMarker(int systemId, QObject* parent)
    : MapMarker(GeoCoordinate{}, QSizeF(kBox, kBox), parent), _systemId(systemId) {
    setObjectName(QStringLiteral("vehicle-marker-%1").arg(systemId));
    setInteractive(true);
    setCursorShape(Qt::PointingHandCursor);
    // Drawn once per look: a repaint of the map blits fifty arrows instead of stroking them.
    setCached(true);
}

void VehicleMapMarker::setLook(const VehicleMarkerLook& look) {
    // Skips the redraw of the cached picture when nothing visible changed. The comparison is
    // exact, so even a tiny yaw change redraws.
    if (look == _look) return;
    _look = look;
    setOpacity(look.opacity);
    update();
}

void VehicleMapMarker::paint(QPainter& painter, const QRectF& box, const MapViewport& viewport) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QSizeF arrow(kArrow, kArrow);
    const QPainterPath path = aircraftArrowPath(arrow);
    // The marker stays upright on a turned map, so the arrow turns with the map as well.
    const double degrees = _look.rotation * 180.0 / std::numbers::pi + viewport.camera().rotation;
    // Read from the last call up: the arrow's centre moves to the origin, the arrow turns there,
    // then goes to the box's centre. Another order would swing it around a corner.
    painter.translate(box.center());
    painter.rotate(degrees);
    painter.translate(-kArrow / 2.0, -kArrow / 2.0);

    // A soft shadow under the arrow.
    for (int i = 3; i >= 1; --i) {
        painter.save();
        // The painter is already turned, so the shadow shifts towards the arrow's tail and not
        // towards the bottom of the screen. The widest layer, 4.5 down with a 6 wide pen, goes
        // first.
        painter.translate(0.0, 1.5 * i);
        painter.setPen(QPen(QColor(0, 0, 0, 28), 2.0 * i, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawPath(path);
        painter.restore();
    }
    painter.setPen(QPen(Qt::white, _look.selected ? 3.0 : 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(_look.color);
    painter.drawPath(path);
    painter.setPen(QPen(withOpacity(kWhite, 0.65), 1.5));
    painter.drawLine(QPointF(kArrow / 2.0, 7.0), QPointF(kArrow / 2.0, 0.6 * kArrow));
    painter.restore();

    // The rotation was undone by the restore above, so the tag is drawn upright.
    if (!_look.label) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font = AppTheme::hudLabel().font;
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QSizeF tag(metrics.horizontalAdvance(*_look.label) + 8.0, metrics.height() + 2.0);
    // The tag sits on the box's top right corner and may reach past it.
    const QRectF rect(QPointF(box.right() - tag.width() + 2.0, box.top() - 2.0), tag);
    painter.setPen(QPen(_look.color, _look.selected ? 1.5 : 1.0));
    painter.setBrush(QColor(0x10, 0x13, 0x1A, 0xE6));
    painter.drawRoundedRect(rect, 3.0, 3.0);
    painter.setPen(_look.color);
    painter.drawText(rect, Qt::AlignCenter, *_look.label);
    painter.restore();
}

}  // namespace kestrix
