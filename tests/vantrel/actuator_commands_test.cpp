// Actuator tests and autotune polls as MAVLink commands: per autopilot and output kind, stops,
// refused values, and how the command sender treats them (no retransmission, no held slot, an
// autotune poll ended by its progress answer).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "actuator_commands.h"
#include "autotune_request.h"
#include "core_error.h"
#include "engine_support.h"

namespace vantrel::test {
namespace {

constexpr std::uint8_t kPx4 = mav::MavAutopilot::PX4;
constexpr std::uint8_t kArduPilot = mav::MavAutopilot::ARDUPILOTMEGA;
const CommandTarget kVehicle{0, 1, 1};

// The fixed id 77 is what the table test looks for in the finished request; the test with repeated
// requests overwrites it so that their answers can be told apart.
KestrixActuatorTest test(std::uint32_t kind, std::uint16_t index, float value, float duration) {
    KestrixActuatorTest t{};
    t.request_id = 77;
    t.kind = kind;
    t.index = index;
    t.value = value;
    t.duration_s = duration;
    return t;
}

TEST(ActuatorCommands, EachAutopilotAndKind) {
    struct Case {
        const char* name;
        std::uint8_t autopilot;
        KestrixActuatorTest test;
        std::uint16_t command;
        std::array<float, 7> param;  // NaN where NaN is expected
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // PX4 takes the value in param1, the duration in param2 and the output function in param5:
    // motor 3 is 3, servo 2 is 32 + 2 = 34. ArduPilot motors take the index in param1 and a
    // percentage in param3, so 0.15 becomes 15. Its servos take a pulse width, 0.5 becoming 1750,
    // and the 1 s duration appears nowhere in that command. A zero duration means stop: NaN for a
    // PX4 motor, zero throttle for an ArduPilot motor, the 1500 centre for its servo.
    const Case cases[] = {
        {"PX4 motor 3",
         kPx4,
         test(KESTRIX_ACTUATOR_MOTOR, 3, 0.15f, 0.5f),
         mav::MavCmd::ACTUATOR_TEST,
         {0.15f, 0.5f, 0, 0, 3, 0, 0}},
        {"PX4 motor stop",
         kPx4,
         test(KESTRIX_ACTUATOR_MOTOR, 3, 0.15f, 0),
         mav::MavCmd::ACTUATOR_TEST,
         {nan, 0, 0, 0, 3, 0, 0}},
        {"PX4 servo 2",
         kPx4,
         test(KESTRIX_ACTUATOR_SERVO, 2, -0.5f, 1),
         mav::MavCmd::ACTUATOR_TEST,
         {-0.5f, 1, 0, 0, 34, 0, 0}},
        {"ArduPilot motor 3",
         kArduPilot,
         test(KESTRIX_ACTUATOR_MOTOR, 3, 0.15f, 0.5f),
         mav::MavCmd::DO_MOTOR_TEST,
         {3, 0, 15, 0.5f, 0, 0, 0}},
        {"ArduPilot motor stop",
         kArduPilot,
         test(KESTRIX_ACTUATOR_MOTOR, 3, 0.15f, 0),
         mav::MavCmd::DO_MOTOR_TEST,
         {3, 0, 0, 0, 0, 0, 0}},
        {"ArduPilot servo 5",
         kArduPilot,
         test(KESTRIX_ACTUATOR_SERVO, 5, 0.5f, 1),
         mav::MavCmd::DO_SET_SERVO,
         {5, 1750, 0, 0, 0, 0, 0}},
        {"ArduPilot servo stop centres",
         kArduPilot,
         test(KESTRIX_ACTUATOR_SERVO, 5, 0.5f, 0),
         mav::MavCmd::DO_SET_SERVO,
         {5, 1500, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRequest request = actuatorTestRequest(c.test, c.autopilot);
        EXPECT_EQ(request.requestId, 77u);
        EXPECT_EQ(request.commandType, KESTRIX_COMMAND_ACTUATOR_TEST);
        // Sending an unanswered test again could run the motor a second time, so the request must
        // ask for neither tracking nor retransmission.
        EXPECT_FALSE(request.tracked);
        EXPECT_FALSE(request.retransmit);
        // Ends the test here if the count is wrong, because the lines below index steps[0].
        ASSERT_EQ(request.steps.size(), 1u);
        EXPECT_EQ(request.steps[0].command, c.command);
        EXPECT_FALSE(request.steps[0].useInt);
        for (std::size_t i = 0; i < 7; ++i) {
            // NaN is unequal even to itself, so EXPECT_FLOAT_EQ cannot confirm it and such a slot
            // needs its own check.
            if (std::isnan(c.param[i])) {
                EXPECT_TRUE(std::isnan(request.steps[0].param[i])) << "param" << i + 1;
            } else {
                EXPECT_FLOAT_EQ(request.steps[0].param[i], c.param[i]) << "param" << i + 1;
            }
        }
    }
}

TEST(ActuatorCommands, RefusedTests) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each entry has one bad field and is otherwise plausible, so the refusal has a single cause:
    // a NaN value, a negative duration, an infinite duration, an index too high.
    const std::pair<KestrixActuatorTest, std::uint8_t> refused[] = {
        {test(KESTRIX_ACTUATOR_MOTOR, 1, nan, 0.5f), kPx4},
        {test(KESTRIX_ACTUATOR_MOTOR, 1, 0.2f, -1), kArduPilot},
        {test(KESTRIX_ACTUATOR_MOTOR, 1, 0.2f, std::numeric_limits<float>::infinity()), kPx4},
        {test(KESTRIX_ACTUATOR_MOTOR, 17, 0.2f, 0.5f), kPx4},  // beyond PX4's numbered outputs
    };
    for (const auto& [t, autopilot] : refused) {
        try {
            actuatorTestRequest(t, autopilot);
            // ADD_FAILURE, unlike FAIL, goes on with the remaining entries.
            ADD_FAILURE() << "accepted index " << t.index << " value " << t.value;
        } catch (const CoreError& e) {
            EXPECT_EQ(e.status(), KESTRIX_ERR_INVALID_ARGUMENT) << e.what();
        }
    }
    // The same valid test is refused for an autopilot without a mapping, and with another status,
    // so a caller can tell a bad value from a vehicle that cannot do this.
    try {
        actuatorTestRequest(test(KESTRIX_ACTUATOR_MOTOR, 1, 0.2f, 0.5f), mav::MavAutopilot::GENERIC);
        ADD_FAILURE() << "accepted a generic autopilot";
    } catch (const CoreError& e) {
        EXPECT_EQ(e.status(), KESTRIX_ERR_UNSUPPORTED);
    }
}

TEST(ActuatorCommands, RepeatedTestsEachGetTheirOwnAnswerAndSilenceIsNotRepeated) {
    ManualTime time;
    RecordingSink sink;
    CommandSender sender(sink, 255, 190, CommandSender::Settings{100ms, 3, 1s});
    // Three requests for the same motor overlap, and the command on the wire is the same for all
    // of them; only the id kept by the sender differs.
    for (std::uint64_t id = 1; id <= 3; ++id) {
        KestrixActuatorTest t = test(KESTRIX_ACTUATOR_MOTOR, 1, 0.1f, 0.5f);
        t.request_id = id;
        sender.start(kVehicle, actuatorTestRequest(t, kPx4), time.now);
    }
    EXPECT_FALSE(sender.waitingFor(kVehicle.key()).has_value());  // other commands may go meanwhile

    mav::CommandAck accepted;
    accepted.command = mav::MavCmd::ACTUATOR_TEST;
    accepted.result = mav::MavResult::ACCEPTED;
    // An acknowledgement names the command but no request id, so the oldest waiting request takes
    // it: id 1 here, with 2 and 3 left open.
    const auto first = sender.onAck(kVehicle, accepted, time.now);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].request_id, 1u);
    EXPECT_EQ(first[0].command, KESTRIX_COMMAND_ACTUATOR_TEST);

    // Both remaining requests end on their first 100 ms of silence.
    const auto silent = sender.poll(time.advance(100ms));
    ASSERT_EQ(silent.size(), 2u);
    EXPECT_EQ(silent[0].result, KESTRIX_RESULT_TIMEOUT);
    EXPECT_EQ(sink.all<mav::CommandLong>().size(), 3u);  // nothing sent again
}

TEST(AutotuneRequest, AProgressAnswerEndsThePoll) {
    ManualTime time;
    RecordingSink sink;
    CommandSender sender(sink, 255, 190, CommandSender::Settings{100ms, 3, 1s});
    // The second poll starts while the first is unanswered, and both go out at once.
    sender.start(kVehicle, autotuneRequest(5), time.now);
    sender.start(kVehicle, autotuneRequest(6), time.now);
    const auto sent = sink.all<mav::CommandLong>();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].command, mav::MavCmd::DO_AUTOTUNE_ENABLE);
    EXPECT_EQ(sent[0].param1, 1.0f);
    EXPECT_FALSE(sender.waitingFor(kVehicle.key()).has_value());

    mav::CommandAck progress;
    progress.command = mav::MavCmd::DO_AUTOTUNE_ENABLE;
    progress.result = mav::MavResult::IN_PROGRESS;
    progress.progress = 35;
    // For a poll, IN_PROGRESS is already the answer: it closes request 5 and hands on the 35
    // percent.
    const auto acks = sender.onAck(kVehicle, progress, time.now);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].request_id, 5u);
    EXPECT_EQ(acks[0].command, KESTRIX_COMMAND_AUTOTUNE);
    EXPECT_EQ(acks[0].result, KESTRIX_RESULT_IN_PROGRESS);
    EXPECT_EQ(acks[0].progress, 35);
    EXPECT_EQ(sender.pending(), 1u);  // the first poll is done; the second still waits

    // The same message now carries a final result, and request 6 is the only one left to take it.
    progress.result = mav::MavResult::ACCEPTED;
    progress.progress = 100;
    const auto done = sender.onAck(kVehicle, progress, time.now);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].request_id, 6u);
    EXPECT_EQ(done[0].result, KESTRIX_RESULT_ACCEPTED);
    EXPECT_EQ(done[0].progress, 100);  // a finished tune says so
    EXPECT_EQ(sender.pending(), 0u);
}

}  // namespace
}  // namespace vantrel::test
