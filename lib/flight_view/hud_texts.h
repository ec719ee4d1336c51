#pragma once

#include <QString>
#include <optional>

#include "telemetry/drone_status.h"

namespace kestrix {

// Two lines, latitude over longitude, six decimals with the hemisphere letter:
// "25.500000° S\n121.250000° E"; "—" without a position.
QString formatCoordinates(const std::optional<GeoPosition>& position);

// The caption of the strip's GPS item; `vehicle` is null without a selection.
QString gpsFixLabel(const DroneStatus* vehicle);

// The flight-mode name the strip shows. A vehicle on a guided flight that is not waiting for
// its climb reports HOLD or LOITER while it flies to the point; the strip calls that GUIDE.
QString flightModeLabel(const DroneStatus* vehicle, bool guidedFlightUnderway);

}  // namespace kestrix
