/*
 * Gives a mission-run command its member name as text; the telemetry bloc puts it into rejection
 * messages such as "vehicle 3 rejected takeoff: denied".
 */
#include "telemetry/mission_run_command.h"

namespace kestrix {

// The switch has no default, so a compiler with switch warnings can point out an enum member that
// has no case here.
QString missionRunCommandName(MissionRunCommand command) {
    switch (command) {
        case MissionRunCommand::start:
            return QStringLiteral("start");
        case MissionRunCommand::pause:
            return QStringLiteral("pause");
        case MissionRunCommand::resume:
            return QStringLiteral("resume");
        case MissionRunCommand::terminate:
            return QStringLiteral("terminate");
        case MissionRunCommand::guide:
            return QStringLiteral("guide");
        case MissionRunCommand::changeAltitude:
            return QStringLiteral("changeAltitude");
        case MissionRunCommand::arm:
            return QStringLiteral("arm");
        case MissionRunCommand::disarm:
            return QStringLiteral("disarm");
        case MissionRunCommand::takeoff:
            return QStringLiteral("takeoff");
        case MissionRunCommand::land:
            return QStringLiteral("land");
        case MissionRunCommand::changeSpeed:
            return QStringLiteral("changeSpeed");
    }
    // Reached when the value equals none of the members, such as a number cast to the enum.
    return QStringLiteral("unknown");
}

}  // namespace kestrix
