#pragma once

#include <QString>
#include <optional>

#include "telemetry/autopilot_kind.h"

namespace kestrix {

// What a vehicle reported about itself in its version information. The version is known
// exactly when firmwareVersion is set.
struct VehicleIdentity {
    int systemId = 0;
    AutopilotKind autopilot = AutopilotKind::unknown;
    // MAV_TYPE.
    int vehicleType = 0;
    // "major.minor.patch" followed by the release type unless official, e.g. "4.5.1dev".
    std::optional<QString> firmwareVersion;
    // Custom version bytes 2, 1, 0 as decimals joined by ".".
    std::optional<QString> customVersion;
    // The custom version as printable text, or its eight bytes in lower-case hexadecimal.
    std::optional<QString> customVersionText;

    bool operator==(const VehicleIdentity&) const = default;
};

}  // namespace kestrix
