#pragma once

#include <QString>
#include <vector>

#include "telemetry/autopilot_kind.h"
#include "telemetry/flight_mode_choice.h"

namespace kestrix {

// One flight-mode report of a vehicle. availableModes is empty when the vehicle's mode list
// was unavailable.
struct FlightModeUpdate {
    int systemId = 0;
    int linkId = 0;
    QString flightMode;
    AutopilotKind autopilot = AutopilotKind::unknown;
    std::vector<FlightModeChoice> availableModes{};

    bool operator==(const FlightModeUpdate&) const = default;
};

}  // namespace kestrix
