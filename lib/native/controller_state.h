#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kestrix {

// The group of values a controller-state sample brings new.
enum class ControllerGroup { attitude, attitudeSetpoint, localPosition, localSetpoint };

// The controller telemetry the core is asked to stream fast for one vehicle.
enum class ControllerStream { defaultRate, attitude, position };

// Six values of one group, absent where the vehicle gave none.
using ControllerValues = std::array<std::optional<double>, 6>;

// One controller-state sample of a vehicle.
struct ControllerState {
    std::int64_t timeUs = 0;
    std::optional<ControllerGroup> group;
    ControllerValues attitude;          // roll, pitch, yaw (rad), roll, pitch, yaw rate (rad/s)
    ControllerValues attitudeSetpoint;  // the same six
    ControllerValues localPosition;     // x, y, z (m), vx, vy, vz (m/s)
    ControllerValues localSetpoint;     // the same six

    bool operator==(const ControllerState&) const = default;
};

}  // namespace kestrix
