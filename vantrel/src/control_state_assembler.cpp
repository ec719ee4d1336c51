/*
 * Keeps the latest controller state of each vehicle and merges one message at a time into it.
 * onFrame copies the stored state, overwrites the group the message carries, stores the copy and
 * returns it as the report. Groups not heard yet stay zero, so a reader must check valid_mask
 * before using one; NaN is kept for values a set-point leaves out. An attitude set-point arrives
 * as a quaternion and goes through eulerOf, so that it compares directly with the measured angles.
 */
#include "control_state_assembler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mavlink/enums.h"
#include "mavlink/messages.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A set bit in a MAVLink type mask means the field is to be ignored. NaN keeps such a field apart
// from a set-point that really is zero.
float unless(bool ignored, float value) { return ignored ? kNaN : value; }

void fill(float (&group)[6], float a, float b, float c, float d, float e, float f) {
    group[0] = a;
    group[1] = b;
    group[2] = c;
    group[3] = d;
    group[4] = e;
    group[5] = f;
}

}  // namespace

// Angles follow the usual yaw, pitch, roll order. For example (0.7071, 0, 0, 0.7071) gives roll 0,
// pitch 0 and yaw atan2(1, 0), about 1.571 rad or 90 degrees.
void eulerOf(const float (&q)[4], float& roll, float& pitch, float& yaw) {
    const double w = q[0];
    const double x = q[1];
    const double y = q[2];
    const double z = q[3];
    const double norm = std::sqrt(w * w + x * x + y * y + z * z);
    if (!std::isfinite(norm) || norm < 1e-6) {
        roll = pitch = yaw = kNaN;
        return;
    }
    roll = static_cast<float>(std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y)));
    // Near a pitch of 90 degrees rounding can push the argument just past 1, where asin would
    // return NaN.
    pitch = static_cast<float>(std::asin(std::clamp(2 * (w * y - z * x), -1.0, 1.0)));
    yaw = static_cast<float>(std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z)));
}

// A message of another kind returns before anything is stored, so it neither creates nor changes
// an entry.
std::optional<KestrixControlState> ControlStateAssembler::onFrame(const Vehicle& vehicle,
                                                                  const mav::Frame& frame) {
    std::uint32_t group = 0;
    std::uint32_t bootMs = 0;
    KestrixControlState next{};
    const auto known = _latest.find(vehicle.key);
    if (known != _latest.end()) {
        next = known->second;
    }
    switch (frame.msgid) {
        case mav::Attitude::kId: {
            const auto m = *frame.decode<mav::Attitude>();
            group = KESTRIX_CONTROL_ATTITUDE;
            bootMs = m.time_boot_ms;
            fill(next.attitude, m.roll, m.pitch, m.yaw, m.rollspeed, m.pitchspeed, m.yawspeed);
            break;
        }
        case mav::AttitudeTarget::kId: {
            const auto m = *frame.decode<mav::AttitudeTarget>();
            group = KESTRIX_CONTROL_ATTITUDE_SETPOINT;
            bootMs = m.time_boot_ms;
            float roll = kNaN;
            float pitch = kNaN;
            float yaw = kNaN;
            // When the attitude is ignored the quaternion is not read and the angles stay NaN,
            // while the body rates may still be valid.
            if ((m.type_mask & mav::AttitudeTargetTypemask::ATTITUDE_IGNORE) == 0) {
                const float q[4] = {m.q[0], m.q[1], m.q[2], m.q[3]};
                eulerOf(q, roll, pitch, yaw);
            }
            fill(next.attitude_setpoint, roll, pitch, yaw,
                 unless(m.type_mask & mav::AttitudeTargetTypemask::BODY_ROLL_RATE_IGNORE, m.body_roll_rate),
                 unless(m.type_mask & mav::AttitudeTargetTypemask::BODY_PITCH_RATE_IGNORE, m.body_pitch_rate),
                 unless(m.type_mask & mav::AttitudeTargetTypemask::BODY_YAW_RATE_IGNORE, m.body_yaw_rate));
            break;
        }
        case mav::LocalPositionNed::kId: {
            const auto m = *frame.decode<mav::LocalPositionNed>();
            group = KESTRIX_CONTROL_LOCAL_POSITION;
            bootMs = m.time_boot_ms;
            fill(next.local_position, m.x, m.y, m.z, m.vx, m.vy, m.vz);
            break;
        }
        case mav::PositionTargetLocalNed::kId: {
            const auto m = *frame.decode<mav::PositionTargetLocalNed>();
            using Mask = mav::PositionTargetTypemask;
            group = KESTRIX_CONTROL_LOCAL_POSITION_SETPOINT;
            bootMs = m.time_boot_ms;
            fill(next.local_position_setpoint, unless(m.type_mask & Mask::X_IGNORE, m.x),
                 unless(m.type_mask & Mask::Y_IGNORE, m.y), unless(m.type_mask & Mask::Z_IGNORE, m.z),
                 unless(m.type_mask & Mask::VX_IGNORE, m.vx), unless(m.type_mask & Mask::VY_IGNORE, m.vy),
                 unless(m.type_mask & Mask::VZ_IGNORE, m.vz));
            break;
        }
        default:
            return std::nullopt;
    }
    next.vehicle = vehicleIdOf(vehicle);
    // valid_mask gathers the groups heard since the entry was made, while updated names just the
    // one this message brought.
    next.valid_mask |= group;
    next.updated = group;
    // Widened before multiplying: in 32 bits the microseconds would wrap after about 71 minutes of
    // uptime. The time belongs to the updated group; the other groups may be older.
    next.time_us = static_cast<std::int64_t>(bootMs) * 1000;
    _latest.insert_or_assign(vehicle.key, next);
    return next;
}

}  // namespace vantrel
