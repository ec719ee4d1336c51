#pragma once

#include <QString>

namespace kestrix {

// The commands sent to a vehicle through the telemetry state holder. The declared order is
// kept: the native binding maps each member to a command type. Numbers a command does not use
// are passed as 0 (degrees, metres, m/s):
//   guide: latitude, longitude, altitude; changeAltitude, takeoff: altitude;
//   changeSpeed: speed; the others: none.
enum class MissionRunCommand {
    start,
    pause,
    resume,
    terminate,
    guide,
    changeAltitude,
    arm,
    disarm,
    takeoff,
    land,
    changeSpeed,
};

// The member name ("changeSpeed"), as failure messages write it.
QString missionRunCommandName(MissionRunCommand command);

}  // namespace kestrix
