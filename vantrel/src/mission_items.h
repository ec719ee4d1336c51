#pragma once

#include <cstdint>
#include <span>

#include "kestrix_core.h"
#include "mavlink/messages.h"

namespace vantrel {

// Mission items between the C interface's record and MAVLink's two item messages.
//
// MISSION_ITEM_INT carries x and y as integers: degrees * 1e7 in global frames, the plain
// number in frame MISSION (where they are command parameters) and metres * 1e4 in local frames.
// A coordinate that is not a number travels as INT32_MAX, the protocol's "unset".

bool isGlobalFrame(std::uint8_t frame);

// MISSION_COUNT counts in 16 bits.
inline constexpr std::uint32_t kMaxMissionItems = 65535;
// Throws CoreError (status 1) for more items than a mission can hold.
void checkMissionCount(std::uint32_t count);

// Throws CoreError (status 1) naming the first item whose x or y does not fit MISSION_ITEM_INT.
void checkMissionCoordinates(std::span<const KestrixMissionItem> items);

// `seq` replaces the record's: an item's sequence number is its place in the list.
kestrix::mavlink::MissionItemInt toItemInt(const KestrixMissionItem& item, std::uint16_t seq);

KestrixMissionItem fromItemInt(const kestrix::mavlink::MissionItemInt& item);
KestrixMissionItem fromItemFloat(const kestrix::mavlink::MissionItem& item);

// Whether a vehicle that reports `held` keeps `sent` exactly as it travelled: the same command,
// parameters and integer coordinates, in the same frame (a frame and its _INT twin are one).
bool sameMissionItem(const KestrixMissionItem& sent, const KestrixMissionItem& held);

}  // namespace vantrel
