/*
 * Scales RC signal strength to percent and copies a status with its flight-mode fields replaced.
 */
#include "telemetry/drone_status.h"

#include <cmath>

namespace kestrix {

std::optional<int> RcStatus::rssiPercent() const {
    if (!rssi) return std::nullopt;
    // Dividing by 254.0 keeps the fraction until lround: 127 gives 50, 200 gives 79.
    return static_cast<int>(std::lround(*rssi * 100.0 / 254.0));
}

DroneStatus DroneStatus::copyWith(AutopilotKind newAutopilot, std::vector<FlightModeChoice> newModes,
                                  QString newFlightMode) const {
    DroneStatus copy = *this;
    copy.autopilot = newAutopilot;
    copy.availableModes = std::move(newModes);
    copy.flightMode = std::move(newFlightMode);
    return copy;
}

}  // namespace kestrix
