/*
 * Converts mission items between the application's struct and the MAVLink item messages, and
 * checks beforehand that they can be sent. In the integer message x and y travel as scaled 32-bit
 * numbers, with INT32_MAX standing for NaN; the float message carries them unscaled. The checks
 * belong before toItemInt(), which has no way to report a coordinate that does not fit. Comparison
 * also goes through the integer form, so it sees what would travel.
 */
#include "mission_items.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "core_error.h"
#include "mavlink/enums.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {

constexpr std::int32_t kUnset = std::numeric_limits<std::int32_t>::max();

// Encoding multiplies by this and decoding divides by it. A latitude of 47.3977418 becomes
// 473977418, a local x of 12.5 becomes 125000, and values in the MISSION frame are only rounded.
double scaleOf(std::uint8_t frame) {
    if (isGlobalFrame(frame)) {
        return 1e7;
    }
    return frame == mav::MavFrame::MISSION ? 1.0 : 1e4;
}

// The integer a coordinate travels as, or nothing when it does not fit (INT32_MAX is taken).
std::optional<std::int32_t> encodeCoordinate(double value, std::uint8_t frame) {
    if (std::isnan(value)) {
        return kUnset;
    }
    const double scaled = std::round(value * scaleOf(frame));
    // Tested before the cast, because converting an out-of-range double to an integer is
    // undefined. In a global frame 300 would become 3000000000, above 2147483647, so nothing is
    // returned; infinities end the same way.
    if (!(scaled >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          scaled < static_cast<double>(kUnset))) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(scaled);
}

double decodeCoordinate(std::int32_t value, std::uint8_t frame) {
    return value == kUnset ? std::numeric_limits<double>::quiet_NaN() : value / scaleOf(frame);
}

// Vehicles report a global frame either way.
std::uint8_t intFrameOf(std::uint8_t frame) {
    switch (frame) {
        case mav::MavFrame::GLOBAL:
            return mav::MavFrame::GLOBAL_INT;
        case mav::MavFrame::GLOBAL_RELATIVE_ALT:
            return mav::MavFrame::GLOBAL_RELATIVE_ALT_INT;
        case mav::MavFrame::GLOBAL_TERRAIN_ALT:
            return mav::MavFrame::GLOBAL_TERRAIN_ALT_INT;
        default:
            return frame;
    }
}

// Fills everything but x and y, which need the frame's scale and are left to the caller. The
// number comes from `seq`, not from the item.
template <class Message>
Message common(const KestrixMissionItem& item, std::uint16_t seq) {
    Message m;
    m.seq = seq;
    m.command = item.command;
    m.frame = item.frame;
    m.current = item.current != 0 ? 1 : 0;
    m.autocontinue = item.autocontinue != 0 ? 1 : 0;
    m.param1 = item.param1;
    m.param2 = item.param2;
    m.param3 = item.param3;
    m.param4 = item.param4;
    m.z = item.z;
    m.mission_type = mav::MavMissionType::MISSION;
    return m;
}

// The reverse of common(), for both message types: x and y stay 0 until the caller sets them,
// since one message holds scaled integers and the other plain floats.
template <class Message>
KestrixMissionItem record(const Message& m) {
    KestrixMissionItem item{};
    item.seq = m.seq;
    item.command = m.command;
    item.frame = m.frame;
    item.current = m.current != 0 ? 1 : 0;
    item.autocontinue = m.autocontinue != 0 ? 1 : 0;
    item.param1 = m.param1;
    item.param2 = m.param2;
    item.param3 = m.param3;
    item.param4 = m.param4;
    item.z = m.z;
    return item;
}

}  // namespace

// Chooses the scale in both directions: a global frame missing from this list would be scaled by
// 1e4 instead of 1e7, a thousandfold off.
bool isGlobalFrame(std::uint8_t frame) {
    switch (frame) {
        case mav::MavFrame::GLOBAL:
        case mav::MavFrame::GLOBAL_RELATIVE_ALT:
        case mav::MavFrame::GLOBAL_INT:
        case mav::MavFrame::GLOBAL_RELATIVE_ALT_INT:
        case mav::MavFrame::GLOBAL_TERRAIN_ALT:
        case mav::MavFrame::GLOBAL_TERRAIN_ALT_INT:
            return true;
        default:
            return false;
    }
}

void checkMissionCount(std::uint32_t count) {
    // Item numbers are 16 bits wide, so a larger count would make them repeat.
    if (count > kMaxMissionItems) {
        fail(KESTRIX_ERR_INVALID_ARGUMENT,
             "a mission holds at most 65535 items, got " + std::to_string(count));
    }
}

void checkMissionCoordinates(std::span<const KestrixMissionItem> items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const KestrixMissionItem& item = items[i];
        for (const auto& [name, value] : {std::pair{"x", item.x}, std::pair{"y", item.y}}) {
            // Each item's own frame sets the limit: 300 fits a local frame, as 3000000, but not a
            // global one. NaN passes, as it has an encoding of its own.
            if (!encodeCoordinate(value, item.frame)) {
                fail(KESTRIX_ERR_INVALID_ARGUMENT, "mission item " + std::to_string(i) + ": " + name + " = " +
                                                       std::to_string(value) + " does not fit frame " +
                                                       std::to_string(item.frame));
            }
        }
    }
}

// A coordinate that does not fit would leave here as INT32_MAX and read back as NaN, which is why
// checkMissionCoordinates() has to run first.
mav::MissionItemInt toItemInt(const KestrixMissionItem& item, std::uint16_t seq) {
    auto m = common<mav::MissionItemInt>(item, seq);
    // Checked before the upload began.
    m.x = encodeCoordinate(item.x, item.frame).value_or(kUnset);
    m.y = encodeCoordinate(item.y, item.frame).value_or(kUnset);
    return m;
}

KestrixMissionItem fromItemInt(const mav::MissionItemInt& m) {
    KestrixMissionItem item = record(m);
    item.x = decodeCoordinate(m.x, m.frame);
    item.y = decodeCoordinate(m.y, m.frame);
    return item;
}

KestrixMissionItem fromItemFloat(const mav::MissionItem& m) {
    KestrixMissionItem item = record(m);
    // Already in plain units, so the frame's scale must not be applied.
    item.x = m.x;
    item.y = m.y;
    return item;
}

bool sameMissionItem(const KestrixMissionItem& sent, const KestrixMissionItem& held) {
    const auto a = toItemInt(sent, 0);
    const auto b = toItemInt(held, 0);
    // NaN does not equal itself, so unset parameters need this to match. Coordinates do not, as
    // NaN is already INT32_MAX on both sides.
    const auto same = [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return a.command == b.command && intFrameOf(a.frame) == intFrameOf(b.frame) &&
           a.autocontinue == b.autocontinue && same(a.param1, b.param1) && same(a.param2, b.param2) &&
           same(a.param3, b.param3) && same(a.param4, b.param4) && a.x == b.x && a.y == b.y && same(a.z, b.z);
}

}  // namespace vantrel
