#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_step.h"
#include "kestrix_core.h"

namespace vantrel {

// What the mapping needs to know of the vehicle a command is for.
struct VehicleFacts {
    std::uint8_t link = 0;
    std::uint8_t system = 0;
    std::uint8_t mavAutopilot = 0;
    std::uint8_t mavType = 0;
    std::uint32_t customMode = 0;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> homeAltitude;  // above sea level
    std::uint8_t vtolState = 0;          // MAV_VTOL_STATE

    std::string name() const;  // "vehicle 1 on link 0"
};

// The MAVLink commands that carry out one of the application's commands on this vehicle, in the
// order they go out (a mode change first where the autopilot needs one). Altitudes from the
// application are metres above home; PX4 takes them above sea level, so home must be known.
// Throws CoreError: status 1 for bad parameters, 4 for what this vehicle cannot be asked,
// 7 when a needed position or home is not known yet.
std::vector<CommandStep> mapCommand(const KestrixCommand& command, const VehicleFacts& vehicle);

// DO_SET_MODE to a custom mode of the autopilot.
CommandStep setModeStep(bool px4, std::uint32_t customMode);

// The name of a command type in texts ("takeoff").
const char* commandTypeName(std::uint32_t type);

}  // namespace vantrel
