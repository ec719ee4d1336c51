// The actuator tests the core sends, held against the commands a ground station sent in
// sessions recorded with a real ArduCopter and a real PX4, and what those vehicles did with them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actuator_commands.h"
#include "capture_replay.h"
#include "engine_support.h"
#include "mavlink/enums.h"

namespace vantrel::test {
namespace {

struct Recorded {
    std::vector<mav::CommandLong> sent;  // the station's actuator tests, in order
    std::vector<std::pair<std::uint16_t, std::uint8_t>> acks;  // command, result
    std::vector<mav::ServoOutputRaw> outputs;
};

Recorded record(const std::string& capture, std::uint16_t command) {
    Recorded r;
    replayCapture(capture, [&](std::chrono::microseconds, const mav::Frame& f) {
        if (f.sysid == kCaptureStation && f.msgid == mav::CommandLong::kId) {
            const auto m = *f.decode<mav::CommandLong>();
            if (m.command == command) r.sent.push_back(m);
        } else if (f.sysid != kCaptureStation && f.msgid == mav::CommandAck::kId) {
            const auto a = *f.decode<mav::CommandAck>();
            if (a.command == command) r.acks.emplace_back(a.command, a.result);
        } else if (f.sysid != kCaptureStation && f.msgid == mav::ServoOutputRaw::kId) {
            r.outputs.push_back(*f.decode<mav::ServoOutputRaw>());
        }
    });
    return r;
}

std::array<float, 7> paramsOf(const mav::CommandLong& m) {
    return {m.param1, m.param2, m.param3, m.param4, m.param5, m.param6, m.param7};
}

KestrixActuatorTest motor(std::uint16_t index, float value, float duration) {
    KestrixActuatorTest t{};
    t.request_id = 9;
    t.kind = KESTRIX_ACTUATOR_MOTOR;
    t.index = index;
    t.value = value;
    t.duration_s = duration;
    return t;
}

void expectSameParams(const std::array<float, 7>& ours, const std::array<float, 7>& recorded) {
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (std::isnan(recorded[i])) {
            EXPECT_TRUE(std::isnan(ours[i])) << "param" << i + 1;
        } else {
            EXPECT_FLOAT_EQ(ours[i], recorded[i]) << "param" << i + 1;
        }
    }
}

TEST(ActuatorCaptures, Px4MotorOneIsFunctionOneAndNaNStopsIt) {
    const Recorded r = record("px4_p4_actuator_test", mav::MavCmd::ACTUATOR_TEST);
    ASSERT_GE(r.sent.size(), 3u);
    // Motor 1 at 10 % for 0.5 s, as the vehicle accepted it and moved output 1 to 1100.
    const auto run = std::find_if(r.sent.begin(), r.sent.end(), [](const auto& m) { return m.param5 == 1 && !std::isnan(m.param1); });
    ASSERT_NE(run, r.sent.end());
    const CommandRequest ours = actuatorTestRequest(motor(1, run->param1, run->param2), mav::MavAutopilot::PX4);
    ASSERT_EQ(ours.steps.size(), 1u);
    EXPECT_EQ(ours.steps[0].command, mav::MavCmd::ACTUATOR_TEST);
    expectSameParams(ours.steps[0].param, paramsOf(*run));
    EXPECT_FLOAT_EQ(run->param1, 0.1f);
    const auto stop = std::find_if(r.sent.begin(), r.sent.end(), [](const auto& m) { return std::isnan(m.param1); });
    ASSERT_NE(stop, r.sent.end());
    const CommandRequest ourStop = actuatorTestRequest(motor(1, 0.1f, 0), mav::MavAutopilot::PX4);
    expectSameParams(ourStop.steps[0].param, paramsOf(*stop));
    // What the vehicle did: 900 disarmed, 1100 at 10 %; and it never answered function 101.
    bool at1100 = false;
    for (const auto& o : r.outputs) at1100 = at1100 || o.servo1_raw == 1100;
    EXPECT_TRUE(at1100);
    EXPECT_EQ(r.outputs.front().servo1_raw, 900);
    const auto unknown = std::count_if(r.sent.begin(), r.sent.end(), [](const auto& m) { return m.param5 == 101; });
    EXPECT_EQ(unknown, 1);
    EXPECT_EQ(r.acks.size(), r.sent.size() - 1);  // every one answered but that one
}

TEST(ActuatorCaptures, ArduCopterTakesTheMotorInTestOrder) {
    const Recorded r = record("ap_a3_motor_test", mav::MavCmd::DO_MOTOR_TEST);
    ASSERT_EQ(r.sent.size(), 2u);
    for (const auto& sent : r.sent) {
        const CommandRequest ours = actuatorTestRequest(motor(static_cast<std::uint16_t>(sent.param1), 0.1f, 2),
                                                        mav::MavAutopilot::ARDUPILOTMEGA);
        EXPECT_EQ(ours.steps[0].command, mav::MavCmd::DO_MOTOR_TEST);
        expectSameParams(ours.steps[0].param, paramsOf(sent));
    }
    // Test order 1 drove output 3, test order 2 output 1: the "+" frame's order.
    bool third = false;
    bool first = false;
    for (const auto& o : r.outputs) {
        third = third || (o.servo3_raw == 1100 && o.servo1_raw == 1000);
        first = first || (o.servo1_raw == 1100 && o.servo3_raw == 1000);
    }
    EXPECT_TRUE(third);
    EXPECT_TRUE(first);
}

}  // namespace
}  // namespace vantrel::test
