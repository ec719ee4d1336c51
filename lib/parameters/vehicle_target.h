#pragma once

#include <QList>

#include "telemetry/autopilot_kind.h"
#include "telemetry/flight_mode_choice.h"

namespace kestrix {

// The vehicle a parameter or setup screen works on, fixed for the life of that screen. The
// autopilot is the family telemetry reported, possibly unknown.
struct VehicleTarget {
    int linkId = 0;
    int systemId = 0;
    AutopilotKind autopilot = AutopilotKind::unknown;
    QList<FlightModeChoice> availableModes;

    bool operator==(const VehicleTarget&) const = default;
};

}  // namespace kestrix
