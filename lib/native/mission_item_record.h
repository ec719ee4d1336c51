#pragma once

#include "kestrix_core.h"
#include "mission/mission_item.h"

namespace kestrix {

// Mission items across the C interface. Reals cross unchanged (NaN passes); params and z are
// narrowed to single precision on the way out.

// Reads every field; a bool byte is true when non-zero.
MissionItem missionItemFromNative(const KestrixMissionItem& record);
// Writes every field, the bool bytes as 1 or 0 and the reserved bytes as 0.
void writeMissionItem(const MissionItem& item, KestrixMissionItem& record);

}  // namespace kestrix
