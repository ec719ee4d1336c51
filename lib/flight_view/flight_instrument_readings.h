#pragma once

#include <optional>

#include "telemetry/drone_status.h"

namespace kestrix {

// What the six instruments show of the selected vehicle; every reading may be missing.
struct FlightInstrumentReadings {
    std::optional<double> airspeed;     // m/s
    std::optional<double> groundspeed;  // m/s
    std::optional<double> altitude;     // m
    std::optional<double> heading;      // degrees
    std::optional<double> climb;        // m/s, positive up
    std::optional<double> roll;         // radians
    std::optional<double> pitch;        // radians

    bool operator==(const FlightInstrumentReadings&) const = default;
};

// The readings of a vehicle (all missing for null). Non-finite values come out missing, so two
// readings of the same values always compare equal.
FlightInstrumentReadings instrumentReadingsOf(const DroneStatus* vehicle);

}  // namespace kestrix
