/*
 * Translates between mission-run commands and the core's command types in both directions.
 * missionRunRequest picks the type and fills in the numbers; missionRunCommandFor goes back from a
 * type to the mission-run command. The two switches must stay exact inverses, since a pair changed
 * in only one of them would credit an answer to the wrong command.
 */
#include "native/mission_run_request.h"

namespace kestrix {

namespace {

// Three pairs differ in name: start becomes startMission, terminate becomes rtl and guide becomes
// goTo.
CommandType commandTypeFor(MissionRunCommand command) {
    switch (command) {
        case MissionRunCommand::start:
            return CommandType::startMission;
        case MissionRunCommand::pause:
            return CommandType::pause;
        case MissionRunCommand::resume:
            return CommandType::resume;
        case MissionRunCommand::terminate:
            return CommandType::rtl;
        case MissionRunCommand::guide:
            return CommandType::goTo;
        case MissionRunCommand::changeAltitude:
            return CommandType::changeAltitude;
        case MissionRunCommand::arm:
            return CommandType::arm;
        case MissionRunCommand::disarm:
            return CommandType::disarm;
        case MissionRunCommand::takeoff:
            return CommandType::takeoff;
        case MissionRunCommand::land:
            return CommandType::land;
        case MissionRunCommand::changeSpeed:
            return CommandType::changeSpeed;
    }
    return CommandType::arm;
}

}  // namespace

CommandRequest missionRunRequest(MissionRunCommand command, std::uint64_t requestId, double latitude,
                                 double longitude, double altitude, double speed) {
    // The position fills the first three parameters for every command, and the switch below
    // overwrites them where the command wants something else. A takeoff at 47.4, 8.5 to 30 m
    // starts as (47.4, 8.5, 30) and leaves as (30, 0, 0).
    CommandRequest request{requestId, commandTypeFor(command), latitude, longitude, altitude};
    switch (command) {
        case MissionRunCommand::takeoff:
        case MissionRunCommand::changeAltitude:
            request.param1 = altitude;
            request.param2 = 0;
            request.param3 = 0;
            break;
        // The one command that uses `speed`: 12 m/s leaves as (12, 0, 0). For the others the
        // argument is ignored.
        case MissionRunCommand::changeSpeed:
            request.param1 = speed;
            request.param2 = 0;
            request.param3 = 0;
            break;
        default:
            break;
    }
    return request;
}

std::optional<MissionRunCommand> missionRunCommandFor(std::optional<CommandType> type) {
    if (!type) {
        return std::nullopt;
    }
    switch (*type) {
        case CommandType::startMission:
            return MissionRunCommand::start;
        case CommandType::pause:
            return MissionRunCommand::pause;
        case CommandType::resume:
            return MissionRunCommand::resume;
        // Only the type is looked at, so an rtl counts as terminate whatever it was sent for.
        case CommandType::rtl:
            return MissionRunCommand::terminate;
        case CommandType::goTo:
            return MissionRunCommand::guide;
        case CommandType::changeAltitude:
            return MissionRunCommand::changeAltitude;
        case CommandType::arm:
            return MissionRunCommand::arm;
        case CommandType::disarm:
            return MissionRunCommand::disarm;
        case CommandType::takeoff:
            return MissionRunCommand::takeoff;
        case CommandType::land:
            return MissionRunCommand::land;
        case CommandType::changeSpeed:
            return MissionRunCommand::changeSpeed;
        default:
            return std::nullopt;
    }
}

}  // namespace kestrix
