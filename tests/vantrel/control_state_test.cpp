// Controller-state reports built from the four controller messages, and the interval requests
// that select a stream.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "control_state_assembler.h"
#include "control_state_streams.h"
#include "engine_support.h"

namespace vantrel::test {
namespace {

// A vehicle on link 2 with just the fields these tests check. A different system number gives a
// different key, and so a separate state in the assembler.
Vehicle vehicle(std::uint8_t system = 1) {
    Vehicle v;
    v.key = VehicleKey{2, system};
    v.component = 1;
    return v;
}

// The quaternion of roll, pitch, yaw (ZYX), as autopilots send it.
std::array<float, 4> quaternion(double roll, double pitch, double yaw) {
    // Works with half angles and returns w first, then x, y, z. A roll of 0.3 alone gives about
    // (0.989, 0.149, 0, 0).
    const double cr = std::cos(roll / 2), sr = std::sin(roll / 2);
    const double cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
    const double cy = std::cos(yaw / 2), sy = std::sin(yaw / 2);
    return {static_cast<float>(cr * cp * cy + sr * sp * sy), static_cast<float>(sr * cp * cy - cr * sp * sy),
            static_cast<float>(cr * sp * cy + sr * cp * sy), static_cast<float>(cr * cp * sy - sr * sp * cy)};
}

// Feeds the four controller messages one after the other. In every report, updated names the group
// that has just arrived, while valid_mask gathers all groups seen so far for that vehicle; values
// of earlier groups are carried along.
TEST(ControlStateAssembler, EachMessageUpdatesItsGroupAndKeepsTheOthers) {
    ControlStateAssembler assembler;
    mav::Attitude attitude;
    attitude.time_boot_ms = 1500;
    attitude.roll = 0.1f;
    attitude.pitch = -0.2f;
    attitude.yaw = 1.0f;
    attitude.rollspeed = 0.5f;
    auto first = assembler.onFrame(vehicle(), *FrameOf(attitude));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->updated, KESTRIX_CONTROL_ATTITUDE);
    EXPECT_EQ(first->valid_mask, KESTRIX_CONTROL_ATTITUDE);
    // The message counts milliseconds since boot and the report microseconds, so 1500 becomes
    // 1500000.
    EXPECT_EQ(first->time_us, 1'500'000);
    EXPECT_EQ(first->vehicle.link, 2);
    EXPECT_EQ(first->vehicle.system, 1);
    EXPECT_EQ(first->vehicle.component, 1);
    // A group holds roll, pitch and yaw at 0 to 2 and their rates at 3 to 5, so index 1 is the
    // pitch and index 3 the roll rate.
    EXPECT_FLOAT_EQ(first->attitude[1], -0.2f);
    EXPECT_FLOAT_EQ(first->attitude[3], 0.5f);

    mav::AttitudeTarget target;
    target.time_boot_ms = 1510;
    const auto q = quaternion(0.3, -0.1, 2.0);
    target.q = {q[0], q[1], q[2], q[3]};
    target.body_roll_rate = 0.7f;
    // A real value next to its ignore bit: the NaN expected at index 5 shows that the mask wins
    // over the number sent.
    target.body_yaw_rate = 9.0f;
    target.type_mask = mav::AttitudeTargetTypemask::BODY_YAW_RATE_IGNORE;
    auto second = assembler.onFrame(vehicle(), *FrameOf(target));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->updated, KESTRIX_CONTROL_ATTITUDE_SETPOINT);
    EXPECT_EQ(second->valid_mask, KESTRIX_CONTROL_ATTITUDE | KESTRIX_CONTROL_ATTITUDE_SETPOINT);
    EXPECT_EQ(second->time_us, 1'510'000);
    // The angles have been through a float quaternion and back, so they match within a tolerance
    // and not exactly.
    EXPECT_NEAR(second->attitude_setpoint[0], 0.3, 1e-5);
    EXPECT_NEAR(second->attitude_setpoint[1], -0.1, 1e-5);
    EXPECT_NEAR(second->attitude_setpoint[2], 2.0, 1e-5);
    EXPECT_FLOAT_EQ(second->attitude_setpoint[3], 0.7f);
    EXPECT_TRUE(std::isnan(second->attitude_setpoint[5]));  // ignored by the vehicle
    EXPECT_FLOAT_EQ(second->attitude[1], -0.2f);            // kept from before

    mav::PositionTargetLocalNed setpoint;
    setpoint.x = 4;
    setpoint.z = -10;
    setpoint.vx = 1.5f;
    // Position sits at 0 to 2 and velocity at 3 to 5, so these two bits blank indices 1 and 5.
    // Both fields are 0 in the message; NaN keeps that from being read as a setpoint of zero.
    setpoint.type_mask = mav::PositionTargetTypemask::Y_IGNORE | mav::PositionTargetTypemask::VZ_IGNORE;
    auto third = assembler.onFrame(vehicle(), *FrameOf(setpoint));
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->updated, KESTRIX_CONTROL_LOCAL_POSITION_SETPOINT);
    EXPECT_FLOAT_EQ(third->local_position_setpoint[0], 4);
    EXPECT_TRUE(std::isnan(third->local_position_setpoint[1]));
    EXPECT_FLOAT_EQ(third->local_position_setpoint[2], -10);
    EXPECT_FLOAT_EQ(third->local_position_setpoint[3], 1.5f);
    EXPECT_TRUE(std::isnan(third->local_position_setpoint[5]));

    mav::LocalPositionNed position;
    position.y = 3;
    position.vz = -0.5f;
    auto fourth = assembler.onFrame(vehicle(), *FrameOf(position));
    ASSERT_TRUE(fourth.has_value());
    // 15 is all four group bits together: by now each message has arrived once.
    EXPECT_EQ(fourth->valid_mask, 15u);
    EXPECT_EQ(fourth->updated, KESTRIX_CONTROL_LOCAL_POSITION);
    EXPECT_FLOAT_EQ(fourth->local_position[1], 3);
    EXPECT_FLOAT_EQ(fourth->local_position[5], -0.5f);

    // Another vehicle starts with nothing; a forgotten one starts over.
    EXPECT_EQ(assembler.onFrame(vehicle(9), *FrameOf(position))->valid_mask, KESTRIX_CONTROL_LOCAL_POSITION);
    // Drops the state under this key. The next report then has a single valid bit instead of the
    // 15 from before, so no old setpoints survive.
    assembler.forget(VehicleKey{2, 1});
    EXPECT_EQ(assembler.onFrame(vehicle(), *FrameOf(position))->valid_mask, KESTRIX_CONTROL_LOCAL_POSITION);
    // A message that belongs to none of the four groups gives no report at all.
    EXPECT_FALSE(assembler.onFrame(vehicle(), *FrameOf(mav::VfrHud{})).has_value());
}

// Two ways for a setpoint to have no attitude: the sender masks it out, or the quaternion is all
// zeros and describes no rotation. Both must give NaN angles, not a level attitude that nobody
// asked for.
TEST(ControlStateAssembler, IgnoredOrEmptyAttitudeSetpointsAreNaN) {
    ControlStateAssembler assembler;
    mav::AttitudeTarget ignored;
    const auto q = quaternion(0.3, 0, 0);
    ignored.q = {q[0], q[1], q[2], q[3]};
    ignored.type_mask = mav::AttitudeTargetTypemask::ATTITUDE_IGNORE;
    auto state = assembler.onFrame(vehicle(), *FrameOf(ignored));
    EXPECT_TRUE(std::isnan(state->attitude_setpoint[0]));
    // The ignore bit covers the angles alone; the rates beside them stay valid, here 0.
    EXPECT_FLOAT_EQ(state->attitude_setpoint[3], 0);

    mav::AttitudeTarget empty;  // all-zero quaternion
    // The type mask isn't set this time, so the NaN has to come from the quaternion itself.
    state = assembler.onFrame(vehicle(), *FrameOf(empty));
    EXPECT_TRUE(std::isnan(state->attitude_setpoint[0]));
    EXPECT_TRUE(std::isnan(state->attitude_setpoint[2]));
}

// Selecting a stream sends a request for all four messages, not just for the pair wanted. An
// interval of 0 asks the vehicle for its default rate, so a pair made fast by an earlier choice is
// slowed down again.
TEST(ControlStateStreams, EachStreamSetsItsPairFastAndTheOtherBack) {
    const float fastAttitude = kAttitudeIntervalUs;
    const float fastPosition = kPositionIntervalUs;
    const std::pair<std::int32_t, std::array<float, 4>> cases[] = {
        {KESTRIX_CONTROL_STREAM_ATTITUDE, {fastAttitude, fastAttitude, 0, 0}},
        {KESTRIX_CONTROL_STREAM_POSITION, {0, 0, fastPosition, fastPosition}},
        {KESTRIX_CONTROL_STREAM_DEFAULT_RATE, {0, 0, 0, 0}},
    };
    // In the order in which the requests are expected; the intervals in the table above follow the
    // same order, as both are read with the same index.
    const std::array<std::uint32_t, 4> messages = {mav::Attitude::kId, mav::AttitudeTarget::kId,
                                                   mav::LocalPositionNed::kId,
                                                   mav::PositionTargetLocalNed::kId};
    for (const auto& [stream, intervals] : cases) {
        SCOPED_TRACE(stream);
        const auto requests = controlStreamRequests(stream);
        ASSERT_EQ(requests.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(requests[i].commandType, -1);  // answers are not reported
            // Untracked, so the four can be pending together and don't make the vehicle BUSY for a
            // command from the user.
            EXPECT_FALSE(requests[i].tracked);
            // Still resent when unanswered, since a lost request would leave its message at the
            // old rate.
            EXPECT_TRUE(requests[i].retransmit);
            EXPECT_EQ(requests[i].steps[0].command, mav::MavCmd::SET_MESSAGE_INTERVAL);
            // MAVLink command parameters are floats, so the message id is converted before the
            // comparison.
            EXPECT_EQ(requests[i].steps[0].param[0], static_cast<float>(messages[i]));
            EXPECT_EQ(requests[i].steps[0].param[1], intervals[i]);
        }
    }
}

}  // namespace
}  // namespace vantrel::test
