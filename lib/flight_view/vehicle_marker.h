#pragma once

#include <QColor>
#include <QPainterPath>
#include <QString>
#include <optional>
#include <vector>

#include "maps/map_marker.h"
#include "telemetry/drone_status.h"
#include "telemetry/telemetry_state.h"
#include "telemetry/vehicle_freshness.h"

namespace kestrix {

// How one vehicle's arrow looks on the map.
struct VehicleMarkerLook {
    QColor color;
    double opacity = 1.0;
    // Heading of the arrow in radians, clockwise from north.
    double rotation = 0.0;
    // Only when several vehicles are known.
    std::optional<QString> label;
    bool selected = false;

    bool operator==(const VehicleMarkerLook&) const = default;
};

// Offline vehicles are muted grey-blue and faded, whatever else; the selected one is red; the
// others wear their own colour. The arrow follows the attitude's yaw, else the heading.
VehicleMarkerLook vehicleMarkerLook(const DroneStatus& status, VehicleFreshness freshness, bool selected,
                                    bool severalVehicles);

// The positioned vehicles in drawing order: by system id, the selected one last (on top).
std::vector<const DroneStatus*> vehicleMarkerOrder(const TelemetryState& state);

// The arrow of a w x h box, pointing up, with a notch at the rear.
QPainterPath aircraftArrowPath(const QSizeF& size);

// A vehicle on the map: a 64 x 64 box with a 44 x 44 arrow turned to the vehicle's heading,
// and a tag with the vehicle's number at its top right when several vehicles are known.
class VehicleMapMarker : public MapMarker {
    Q_OBJECT

  public:
    static constexpr double kBox = 64.0;
    static constexpr double kArrow = 44.0;

    explicit VehicleMapMarker(int systemId, QObject* parent = nullptr);

    int systemId() const { return _systemId; }
    const VehicleMarkerLook& look() const { return _look; }
    void setLook(const VehicleMarkerLook& look);

    void paint(QPainter& painter, const QRectF& box, const MapViewport& viewport) override;

  private:
    int _systemId;
    VehicleMarkerLook _look;
};

}  // namespace kestrix
