#pragma once

namespace kestrix {

// The commands sent to a vehicle through the telemetry state holder. The declared order is
// kept: the native binding maps each member to a command type.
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

}  // namespace kestrix
