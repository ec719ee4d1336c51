#pragma once

#include <cstdint>
#include <optional>

#include "mission/mission_run_command.h"
#include "native/command.h"

namespace kestrix {

// The command that carries a mission-run command to the core. Latitude and longitude in
// degrees, altitude in metres, speed in metres per second; takeoff and changeAltitude send only
// the altitude, changeSpeed only the speed, every other command latitude, longitude, altitude.
CommandRequest missionRunRequest(MissionRunCommand command, std::uint64_t requestId, double latitude,
                                 double longitude, double altitude, double speed);

// The mission-run command a core command answers for; none for commands the application sends
// for other reasons (orbit, actuator tests, maintenance, calibration) and for no command.
std::optional<MissionRunCommand> missionRunCommandFor(std::optional<CommandType> type);

}  // namespace kestrix
