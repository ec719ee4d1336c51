// The command sender: retransmission with the confirmation counting up, the time-out, progress,
// requests of several steps, ack matching, and the one-tracked-command-per-vehicle slot.
#include <gtest/gtest.h>

#include "command_mapping.h"
#include "command_sender.h"
#include "engine_support.h"

namespace vantrel::test {
namespace {

// The sender's own MAVLink identity. The ack helper below addresses its acks to the same pair, so
// an ack counts as an answer to this sender unless a test changes its target fields.
constexpr std::uint8_t kGcsSystem = 255;
constexpr std::uint8_t kGcsComponent = 190;
// The fields are link, system and component. The two targets differ in the system alone, which is
// enough to give them separate keys and separate pending requests.
const CommandTarget kVehicle{0, 1, 1};
const CommandTarget kOther{0, 2, 1};

// A send waits 100 ms for an answer, a step goes out 3 times at most, and a progress report grants
// 1 s of waiting. Unanswered, a step is sent at 0, 100 and 200 ms and given up at 300 ms.
CommandSender::Settings settings() { return {100ms, 3, 1s}; }

CommandStep step(std::uint16_t command, float param1 = 0) {
    CommandStep s;
    s.command = command;
    s.param[0] = param1;
    return s;
}

// Leaves the tracked and retransmit flags at their defaults, which are on: the request takes the
// vehicle's slot and is resent. Tests that need other behaviour clear the flags afterwards.
CommandRequest request(std::uint64_t id, std::int32_t type, std::vector<CommandStep> steps) {
    CommandRequest r;
    r.requestId = id;
    r.commandType = type;
    r.steps = std::move(steps);
    return r;
}

mav::CommandAck ack(std::uint16_t command, std::uint8_t result, std::uint8_t progress = 0) {
    mav::CommandAck a;
    a.command = command;
    a.result = result;
    a.progress = progress;
    a.target_system = kGcsSystem;
    a.target_component = kGcsComponent;
    return a;
}

// Time stands still until a test advances it, and advance returns the new time, so it can be
// passed straight to poll or onAck. The sender writes its messages to the sink, which must
// therefore be declared first and outlive it. Outcomes come back as return values, so tests read
// traffic from the sink and reports from the calls.
struct Fixture {
    ManualTime time;
    RecordingSink sink;
    CommandSender sender{sink, kGcsSystem, kGcsComponent, settings()};
};

TEST(CommandSender, RetransmitsWithRisingConfirmationThenTimesOut) {
    Fixture f;
    f.sender.start(kVehicle, request(9, KESTRIX_COMMAND_ARM, {step(mav::MavCmd::COMPONENT_ARM_DISARM, 1)}), f.time.now);
    // An empty result means that there is nothing to report, not that nothing was sent: the copies
    // sent at 100 and 200 ms show up in the sink alone.
    EXPECT_TRUE(f.sender.poll(f.time.advance(99ms)).empty());
    EXPECT_TRUE(f.sender.poll(f.time.advance(1ms)).empty());
    EXPECT_TRUE(f.sender.poll(f.time.advance(100ms)).empty());
    // At 300 ms the third copy has waited its full 100 ms and the limit of 3 is reached, so this
    // poll gives a time-out instead of a fourth copy.
    const auto acks = f.sender.poll(f.time.advance(100ms));

    const auto sent = f.sink.all<mav::CommandLong>();
    // Must stop the test on a mismatch, because the loop below indexes three entries.
    ASSERT_EQ(sent.size(), 3u);
    for (std::uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].confirmation, i);
        EXPECT_EQ(sent[i].command, mav::MavCmd::COMPONENT_ARM_DISARM);
        EXPECT_EQ(sent[i].target_system, 1);
        EXPECT_EQ(sent[i].target_component, 1);
        EXPECT_EQ(sent[i].param1, 1.0f);
    }
    EXPECT_EQ(f.sink.sent[0].route, (Route{0, 1}));
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].request_id, 9u);
    EXPECT_EQ(acks[0].command, KESTRIX_COMMAND_ARM);
    EXPECT_EQ(acks[0].result, KESTRIX_RESULT_TIMEOUT);
    // With no progress to tell, the report carries 255 rather than 0, which would read as progress
    // of zero percent.
    EXPECT_EQ(acks[0].progress, 255);
    EXPECT_EQ(f.sender.pending(), 0u);
}

// Maps the vehicle's result codes to the API's. Two rows have no direct counterpart:
// COMMAND_INT_ONLY is folded into UNSUPPORTED, and NOT_IN_CONTROL comes out as UNKNOWN. A final
// answer of either kind, good or bad, ends the request at once.
TEST(CommandSender, ReportsTheVehiclesAnswer) {
    struct Case {
        std::uint8_t mavResult;
        std::int32_t result;
    };
    const Case cases[] = {
        {mav::MavResult::ACCEPTED, KESTRIX_RESULT_ACCEPTED},
        {mav::MavResult::TEMPORARILY_REJECTED, KESTRIX_RESULT_TEMPORARILY_REJECTED},
        {mav::MavResult::DENIED, KESTRIX_RESULT_DENIED},
        {mav::MavResult::UNSUPPORTED, KESTRIX_RESULT_UNSUPPORTED},
        {mav::MavResult::FAILED, KESTRIX_RESULT_FAILED},
        {mav::MavResult::CANCELLED, KESTRIX_RESULT_CANCELED},
        {mav::MavResult::COMMAND_INT_ONLY, KESTRIX_RESULT_UNSUPPORTED},
        {mav::MavResult::NOT_IN_CONTROL, KESTRIX_RESULT_UNKNOWN},
    };
    for (const Case& c : cases) {
        // A new sender per case, so that a request left pending by one row can't hold the slot in
        // the next.
        Fixture f;
        f.sender.start(kVehicle, request(4, KESTRIX_COMMAND_LAND, {step(mav::MavCmd::NAV_LAND)}), f.time.now);
        const auto acks = f.sender.onAck(kVehicle, ack(mav::MavCmd::NAV_LAND, c.mavResult), f.time.advance(10ms));
        ASSERT_EQ(acks.size(), 1u);
        EXPECT_EQ(acks[0].request_id, 4u);
        EXPECT_EQ(acks[0].vehicle.link, 0);
        EXPECT_EQ(acks[0].vehicle.system, 1);
        EXPECT_EQ(acks[0].vehicle.component, 1);
        // The cast makes the failure message print a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(acks[0].result, c.result) << int(c.mavResult);
        EXPECT_EQ(f.sender.pending(), 0u);
        // The answered request must leave no timer behind: even an hour later no time-out follows
        // the result already reported.
        EXPECT_TRUE(f.sender.poll(f.time.advance(1h)).empty());
    }
}

// An IN_PROGRESS ack is reported but doesn't finish the request. It replaces the 100 ms retry
// timer with the 1 s progress wait, counted from the latest progress report.
TEST(CommandSender, ProgressKeepsTheRequestWaitingWithoutRetransmitting) {
    Fixture f;
    f.sender.start(kVehicle, request(2, KESTRIX_COMMAND_TAKEOFF, {step(mav::MavCmd::NAV_TAKEOFF)}), f.time.now);
    auto acks = f.sender.onAck(kVehicle, ack(mav::MavCmd::NAV_TAKEOFF, mav::MavResult::IN_PROGRESS, 40), f.time.now);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].result, KESTRIX_RESULT_IN_PROGRESS);
    EXPECT_EQ(acks[0].progress, 40);
    // 900 ms is nine retry intervals, yet the sink still holds the first copy alone: the vehicle
    // has shown that it got the command.
    EXPECT_TRUE(f.sender.poll(f.time.advance(900ms)).empty());
    EXPECT_EQ(f.sink.all<mav::CommandLong>().size(), 1u);
    EXPECT_TRUE(f.sender.waitingFor(kVehicle.key()).has_value());

    // Reported at 900 ms, this moves the deadline from 1000 to 1900 ms. The poll at 1800 ms would
    // find a time-out if the wait still ran from the first report.
    acks = f.sender.onAck(kVehicle, ack(mav::MavCmd::NAV_TAKEOFF, mav::MavResult::IN_PROGRESS, 80), f.time.now);
    EXPECT_EQ(acks.at(0).progress, 80);
    EXPECT_TRUE(f.sender.poll(f.time.advance(900ms)).empty());  // each progress report extends the wait
    acks = f.sender.onAck(kVehicle, ack(mav::MavCmd::NAV_TAKEOFF, mav::MavResult::ACCEPTED), f.time.now);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].result, KESTRIX_RESULT_ACCEPTED);

    // Progress and then silence: time-out.
    f.sender.start(kVehicle, request(3, KESTRIX_COMMAND_TAKEOFF, {step(mav::MavCmd::NAV_TAKEOFF)}), f.time.now);
    f.sender.onAck(kVehicle, ack(mav::MavCmd::NAV_TAKEOFF, mav::MavResult::IN_PROGRESS, 10), f.time.now);
    // Exactly 1 s after the last progress report already counts as expired. The request ends there
    // without going back to retransmission.
    acks = f.sender.poll(f.time.advance(1s));
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].request_id, 3u);
    EXPECT_EQ(acks[0].result, KESTRIX_RESULT_TIMEOUT);
}

// A request of several steps sends one step at a time. Accepting a step makes onAck send the next
// one at once, and the caller gets a single final report, either for the last step or for the
// first one refused.
TEST(CommandSender, StepsFollowEachOtherAndTheFirstRefusalEndsTheRequest) {
    Fixture f;
    const std::vector<CommandStep> steps = {setModeStep(false, 4), step(mav::MavCmd::NAV_TAKEOFF)};
    f.sender.start(kVehicle, request(2, KESTRIX_COMMAND_TAKEOFF, steps), f.time.now);
    // Empty because the request isn't finished: an accepted step in the middle is not reported.
    EXPECT_TRUE(f.sender.onAck(kVehicle, ack(mav::MavCmd::DO_SET_MODE, mav::MavResult::ACCEPTED), f.time.now).empty());
    auto sent = f.sink.all<mav::CommandLong>();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].command, mav::MavCmd::NAV_TAKEOFF);
    // The confirmation counts copies of one step, so it starts again at 0 for the next.
    EXPECT_EQ(sent[1].confirmation, 0);
    // An ack for the finished step no longer matches.
    EXPECT_TRUE(f.sender.onAck(kVehicle, ack(mav::MavCmd::DO_SET_MODE, mav::MavResult::ACCEPTED), f.time.now).empty());
    auto acks = f.sender.onAck(kVehicle, ack(mav::MavCmd::NAV_TAKEOFF, mav::MavResult::ACCEPTED), f.time.now);
    ASSERT_EQ(acks.size(), 1u);
    // The report names the command type of the whole request, not the MAVLink command of the step
    // that was answered.
    EXPECT_EQ(acks[0].command, KESTRIX_COMMAND_TAKEOFF);
    EXPECT_EQ(acks[0].result, KESTRIX_RESULT_ACCEPTED);

    f.sender.start(kVehicle, request(5, KESTRIX_COMMAND_TAKEOFF, steps), f.time.now);
    acks = f.sender.onAck(kVehicle, ack(mav::MavCmd::DO_SET_MODE, mav::MavResult::DENIED), f.time.now);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].request_id, 5u);
    EXPECT_EQ(acks[0].result, KESTRIX_RESULT_DENIED);
    // Two messages from the first request plus the mode change of the second make 3; a take-off
    // sent after the refusal would make 4.
    EXPECT_EQ(f.sink.all<mav::CommandLong>().size(), 3u);  // the take-off never went out
}

// An ack has to fit the pending step in its source, its command and its addressee. Those that miss
// on one point are dropped without a report and leave both requests pending.
TEST(CommandSender, AcksMatchByVehicleCommandAndAddressee) {
    Fixture f;
    f.sender.start(kVehicle, request(1, KESTRIX_COMMAND_ARM, {step(mav::MavCmd::COMPONENT_ARM_DISARM, 1)}), f.time.now);
    // Both requests can wait together because the slot belongs to a vehicle, not to the sender.
    f.sender.start(kOther, request(2, KESTRIX_COMMAND_ARM, {step(mav::MavCmd::COMPONENT_ARM_DISARM, 1)}), f.time.now);
    EXPECT_TRUE(f.sender.onAck(kVehicle, ack(mav::MavCmd::NAV_LAND, mav::MavResult::ACCEPTED), f.time.now).empty());
    auto other = ack(mav::MavCmd::COMPONENT_ARM_DISARM, mav::MavResult::ACCEPTED);
    other.target_system = 254;  // another ground station's command
    EXPECT_TRUE(f.sender.onAck(kVehicle, other, f.time.now).empty());
    // Same link and system as kVehicle but another component, so its answer must not be taken for
    // the autopilot's.
    const CommandTarget camera{0, 1, 100};
    EXPECT_TRUE(
        f.sender.onAck(camera, ack(mav::MavCmd::COMPONENT_ARM_DISARM, mav::MavResult::ACCEPTED), f.time.now).empty());

    // A target of 0 is accepted as addressed to us. The source still has to match, so this ack
    // ends the request of kOther and leaves that of kVehicle pending.
    auto untargeted = ack(mav::MavCmd::COMPONENT_ARM_DISARM, mav::MavResult::ACCEPTED);
    untargeted.target_system = 0;  // older autopilots leave the extension out
    untargeted.target_component = 0;
    const auto acks = f.sender.onAck(kOther, untargeted, f.time.now);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].request_id, 2u);
    EXPECT_EQ(acks[0].vehicle.system, 2);
    EXPECT_EQ(f.sender.pending(), 1u);
}

// Two independent properties: the tracked flag decides whether a request occupies the vehicle's
// slot, and a command type of -1 keeps its outcome from being reported.
TEST(CommandSender, OnlyTrackedRequestsHoldTheVehicleAndOnlyTypedOnesAreReported) {
    Fixture f;
    CommandRequest mode = request(0, -1, {setModeStep(true, 196608)});
    mode.tracked = false;
    f.sender.start(kVehicle, mode, f.time.now);
    EXPECT_FALSE(f.sender.waitingFor(kVehicle.key()).has_value());
    // A newer mode change replaces one still waiting.
    f.sender.supersede(kVehicle.key(), mav::MavCmd::DO_SET_MODE);
    f.sender.start(kVehicle, mode, f.time.now);
    EXPECT_EQ(f.sender.pending(), 1u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(f.sender.poll(f.time.advance(100ms)).empty());  // retried, timed out, unreported
    }
    // One copy of the replaced mode change, plus three of its successor at 0, 100 and 200 ms after
    // its start.
    EXPECT_EQ(f.sink.all<mav::CommandLong>().size(), 4u);
    EXPECT_EQ(f.sender.pending(), 0u);

    f.sender.start(kVehicle, request(7, KESTRIX_COMMAND_RTL, {step(mav::MavCmd::NAV_RETURN_TO_LAUNCH)}), f.time.now);
    EXPECT_EQ(f.sender.waitingFor(kVehicle.key()), KESTRIX_COMMAND_RTL);
    EXPECT_FALSE(f.sender.waitingFor(kOther.key()).has_value());
    // Untracked, so it can run beside the RTL that holds the slot, but it has a real command type
    // and is therefore reported.
    CommandRequest repeated = request(8, KESTRIX_COMMAND_ACTUATOR_TEST, {step(mav::MavCmd::ACTUATOR_TEST)});
    repeated.tracked = false;
    repeated.retransmit = false;
    f.sender.start(kVehicle, repeated, f.time.now);
    // The same poll resends the RTL, which has copies left and so yields no report.
    const auto acks = f.sender.poll(f.time.advance(100ms));
    ASSERT_EQ(acks.size(), 1u);  // sent once, then given up
    EXPECT_EQ(acks[0].request_id, 8u);
    EXPECT_EQ(acks[0].result, KESTRIX_RESULT_TIMEOUT);

    // Ends what is still pending for the vehicle and reports it with the result given here, which
    // also frees the slot.
    const auto ended = f.sender.endVehicle(kVehicle.key(), KESTRIX_RESULT_CANCELED);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].request_id, 7u);
    EXPECT_EQ(ended[0].result, KESTRIX_RESULT_CANCELED);
    EXPECT_FALSE(f.sender.waitingFor(kVehicle.key()).has_value());
}

// COMMAND_INT carries latitude and longitude as integers in 1e-7 degrees, here 24.1 and 120.6. A
// float near 1206000000 can step by no less than 128 units, more than a metre on the ground, so
// COMMAND_LONG would lose precision.
TEST(CommandSender, PositionsGoOutAsCommandInt) {
    Fixture f;
    CommandStep go;
    go.command = mav::MavCmd::DO_REPOSITION;
    go.useInt = true;
    go.frame = mav::MavFrame::GLOBAL_RELATIVE_ALT_INT;
    go.x = 241000000;
    go.y = 1206000000;
    go.z = 50;
    f.sender.start(kVehicle, request(1, KESTRIX_COMMAND_GO_TO, {go}), f.time.now);
    f.sender.poll(f.time.advance(100ms));
    const auto sent = f.sink.all<mav::CommandInt>();
    // The first copy and one retry. The checks look at the second, to show that a resend keeps the
    // integer form and its fields.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].x, 241000000);
    EXPECT_EQ(sent[1].y, 1206000000);
    EXPECT_EQ(sent[1].z, 50.0f);
    EXPECT_EQ(sent[1].frame, mav::MavFrame::GLOBAL_RELATIVE_ALT_INT);
    EXPECT_EQ(sent[1].target_system, 1);
}

}  // namespace
}  // namespace vantrel::test
