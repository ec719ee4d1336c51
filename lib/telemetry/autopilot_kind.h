#pragma once

namespace kestrix {

// The autopilot family a vehicle reported; it chooses the item form of a mission transfer.
// The declared order is kept: preference keys use the member names.
enum class AutopilotKind {
    unknown,
    arduPilot,
    px4,
};

}  // namespace kestrix
