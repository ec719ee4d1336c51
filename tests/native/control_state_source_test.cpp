// Controller state and autotune: the record reader, the sample groups, the autotune answers,
// and the tuning data source over a stand-in core: its lazy feed, stream choice and request ids.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/kestrix_exception.h"
#include "event_loop.h"
#include "fake_core.h"
#include "native/mavlink_transport.h"
#include "native/tuning_telemetry_ffi_data_source.h"
#include "stream_collector.h"

namespace kestrix {
namespace {

using test::FakeCore;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A record in which only the attitude group is valid and updated. The setpoints carry numbers as
// well, so a reader that ignores the valid mask shows up at once.
KestrixControlState attitudeRecord() {
    KestrixControlState record{};
    record.vehicle = KestrixVehicleId{1, 4, 1, 0};
    record.valid_mask = KESTRIX_CONTROL_ATTITUDE;
    record.updated = KESTRIX_CONTROL_ATTITUDE;
    record.time_us = 123456;
    for (int i = 0; i < 6; ++i) {
        // Gives 0.1 to 0.6, a different value in each place, so swapped elements would be noticed.
        record.attitude[i] = 0.1f * static_cast<float>(i + 1);
        record.attitude_setpoint[i] = 9;  // not valid: must not show
    }
    return record;
}

// A value has to pass two checks: its group's bit in the valid mask, and being finite itself.
TEST(ControllerStateModel, ValidGroupsAndFiniteValuesOnly) {
    KestrixControlState record = attitudeRecord();
    const ControllerStateModel model = ControllerStateModel::fromNative(ControlState::fromNative(record));
    EXPECT_EQ(model.timeUs, 123456);
    EXPECT_EQ(model.group, ControllerGroup::attitude);
    EXPECT_EQ(model.linkId, 1);
    EXPECT_EQ(model.systemId, 4);
    for (std::size_t i = 0; i < 6; ++i) {
        ASSERT_TRUE(model.attitude[i].has_value());
        // The tolerance is needed because 0.1f widened to double is not the same number as 0.1.
        EXPECT_NEAR(*model.attitude[i], 0.1 * static_cast<double>(i + 1), 1e-6);
        EXPECT_FALSE(model.attitudeSetpoint[i]);
        EXPECT_FALSE(model.localPosition[i]);
        EXPECT_FALSE(model.localSetpoint[i]);
    }

    // The group's valid bit stays set, so only the check on the single value can remove these two.
    record.attitude[1] = kNaN;
    record.attitude[2] = std::numeric_limits<float>::infinity();
    const ControllerStateModel gaps = ControllerStateModel::fromNative(ControlState::fromNative(record));
    EXPECT_TRUE(gaps.attitude[0]);
    EXPECT_FALSE(gaps.attitude[1]);
    EXPECT_FALSE(gaps.attitude[2]);
    // A gap affects just its own element and not the rest of the group.
    EXPECT_TRUE(gaps.attitude[3]);
}

TEST(ControllerStateModel, GroupComesFromASingleUpdatedBit) {
    // 3 has two bits set and 0 has none, so neither names one group. 16 is a single bit but
    // belongs to no known group.
    const std::pair<std::uint32_t, std::optional<ControllerGroup>> cases[] = {
        {1, ControllerGroup::attitude},
        {2, ControllerGroup::attitudeSetpoint},
        {4, ControllerGroup::localPosition},
        {8, ControllerGroup::localSetpoint},
        {3, std::nullopt},
        {0, std::nullopt},
        {16, std::nullopt},
    };
    for (const auto& [updated, group] : cases) {
        SCOPED_TRACE(updated);
        KestrixControlState record = attitudeRecord();
        // Two groups stay valid through all cases, while only the updated bits change.
        record.valid_mask = KESTRIX_CONTROL_ATTITUDE | KESTRIX_CONTROL_LOCAL_POSITION_SETPOINT;
        record.updated = updated;
        record.local_position_setpoint[5] = -2.5f;
        const ControllerStateModel model = ControllerStateModel::fromNative(ControlState::fromNative(record));
        EXPECT_EQ(model.group, group);
        // The values follow the valid mask whatever the group.
        EXPECT_TRUE(model.attitude[0]);
        // -2.5 is exact in float, so it can be compared without a tolerance.
        EXPECT_EQ(model.localSetpoint[5], -2.5);
        EXPECT_FALSE(model.attitudeSetpoint[0]);
    }
}

TEST(AutotuneAckModel, RunningFailedOrRefusedWithTheProgress) {
    struct Case {
        std::int32_t result;
        std::uint8_t progress;
        AutotuneReply reply;
    };
    // ACCEPTED means that the autotune is running, not that it has finished. Only FAILED counts as
    // failed; denied, timed out and unsupported are all refusals. A progress of 255 means none was
    // given and comes out empty.
    const Case cases[] = {
        {KESTRIX_RESULT_ACCEPTED, 40, {AutotuneOutcome::running, 40}},
        {KESTRIX_RESULT_IN_PROGRESS, 42, {AutotuneOutcome::running, 42}},
        {KESTRIX_RESULT_IN_PROGRESS, 255, {AutotuneOutcome::running, std::nullopt}},
        {KESTRIX_RESULT_FAILED, 255, {AutotuneOutcome::failed, std::nullopt}},
        {KESTRIX_RESULT_DENIED, 255, {AutotuneOutcome::refused, std::nullopt}},
        {KESTRIX_RESULT_TIMEOUT, 255, {AutotuneOutcome::refused, std::nullopt}},
        {KESTRIX_RESULT_UNSUPPORTED, 255, {AutotuneOutcome::refused, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        KestrixCommandAck record{};
        record.vehicle = KestrixVehicleId{2, 3, 1, 0};
        record.command = KESTRIX_COMMAND_AUTOTUNE;
        record.result = c.result;
        record.progress = c.progress;
        EXPECT_EQ(AutotuneAckModel::fromNative(CommandAck::fromNative(record)),
                  (AutotuneAckModel{2, 3, c.reply}));
    }
    KestrixCommandAck other{};
    other.command = KESTRIX_COMMAND_ACTUATOR_TEST;
    // Answers to other commands give no model, even on the same record type.
    EXPECT_FALSE(AutotuneAckModel::fromNative(CommandAck::fromNative(other)));
}

class TuningSource : public ::testing::Test {
  protected:
    // Counts the installs since the core was made, not the callbacks now in place, so reopening
    // the feed takes this from 1 to 2.
    int installs() const { return core->count("kestrix_control_state_set_callback set"); }
    int removals() const { return core->count("kestrix_control_state_set_callback remove"); }

    // Declared before `session`, whose initialiser uses it.
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::shared_ptr<KestrixSession> session = MavlinkTransport::withApi(core).createSession();
};

TEST_F(TuningSource, TheFeedRunsOnlyWhileSomeoneListens) {
    TuningTelemetryFfiDataSource source(session);
    // Building the source installs nothing; the first listener does.
    EXPECT_EQ(installs(), 0);

    std::vector<ControllerStateModel> first;
    std::vector<ControllerStateModel> second;
    Subscription a = source.states().listen([&](const ControllerStateModel& m) { first.push_back(m); });
    EXPECT_EQ(installs(), 1);
    Subscription b = source.states().listen([&](const ControllerStateModel& m) { second.push_back(m); });
    // The second listener joins the feed that is already running, without a second install.
    EXPECT_EQ(installs(), 1);

    auto* record = core->newRecord<KestrixControlState>();
    *record = attitudeRecord();
    core->controlState(core->handle, record, nullptr);
    test::drainEvents();
    ASSERT_EQ(first.size(), 1u);
    // One record reaches both listeners with equal contents.
    EXPECT_EQ(second, first);
    // The record is released once, not once for each listener.
    EXPECT_EQ(core->releasesOf(record), 1);

    a.cancel();
    // One listener is left, so the callback has to stay.
    EXPECT_EQ(removals(), 0);
    b.cancel();
    // The last cancel removes the callback and stops the bridge.
    EXPECT_EQ(removals(), 1);
    EXPECT_FALSE(session->controlStateBridge().isStarted());

    // A later first listener opens the feed again.
    Subscription c = source.states().listen([](const ControllerStateModel&) {});
    // Stopping is not final: the same source installs its callback again for a new listener.
    EXPECT_EQ(installs(), 2);
    EXPECT_TRUE(session->controlStateBridge().isStarted());
}

TEST_F(TuningSource, ClosingSessionIsLeftToStopTheBridge) {
    TuningTelemetryFfiDataSource source(session);
    Subscription s = source.states().listen([](const ControllerStateModel&) {});
    const QFuture<void> closed = session->close();
    ASSERT_TRUE(session->isClosing());
    // Taken after close has begun, so a removal made by close itself is already counted and only
    // one added by the cancel would show.
    const int removalsByClose = removals();
    s.cancel();
    // With the session closing, the last cancel must not stop the bridge a second time.
    EXPECT_EQ(removals(), removalsByClose);
    EXPECT_EQ(test::await(closed), nullptr);
}

TEST_F(TuningSource, AnOlderCoreGivesTheListenerAnErrorAndTheStreamStaysOpen) {
    auto older = std::make_shared<FakeCore>(0x00000010);  // 0.16: no controller state
    TuningTelemetryFfiDataSource source(MavlinkTransport::withApi(older).createSession());
    // Listening does not throw on this core. The refusal arrives through the stream as an error,
    // and the stream is not ended by it.
    test::Collector<ControllerStateModel> states(source.states());
    test::drainEvents();
    ASSERT_EQ(states.errors.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(states.errors[0]), KestrixUnsupportedException);
    EXPECT_FALSE(states.done);
    // These calls have no stream to report through, so they throw directly.
    EXPECT_THROW(source.selectStream(0, ControllerStream::attitude, 1), KestrixUnsupportedException);
    EXPECT_THROW(source.requestAutotune(0, 1), KestrixUnsupportedException);
    // Nothing may have reached the core from the refused calls.
    EXPECT_TRUE(older->streamRequests.empty());
    EXPECT_TRUE(older->autotuneRequests.empty());
}

TEST_F(TuningSource, StreamChoiceAndAutotuneRequests) {
    TuningTelemetryFfiDataSource source(session);
    source.selectStream(2, ControllerStream::attitude, 6);
    source.selectStream(2, ControllerStream::position, 6);
    source.selectStream(2, ControllerStream::defaultRate, 6);
    ASSERT_EQ(core->streamRequests.size(), 3u);
    EXPECT_EQ(core->streamRequests[0].stream, KESTRIX_CONTROL_STREAM_ATTITUDE);
    EXPECT_EQ(core->streamRequests[1].stream, KESTRIX_CONTROL_STREAM_POSITION);
    EXPECT_EQ(core->streamRequests[2].stream, KESTRIX_CONTROL_STREAM_DEFAULT_RATE);
    EXPECT_EQ(core->streamRequests[0].vehicle.link, 2);
    EXPECT_EQ(core->streamRequests[0].vehicle.system, 6);
    EXPECT_EQ(core->streamRequests[0].vehicle.component, 0);

    source.requestAutotune(2, 6);
    source.requestAutotune(2, 6);
    ASSERT_EQ(core->autotuneRequests.size(), 2u);
    // The three stream choices above took no id from this counter, so the first autotune request
    // gets 2^41 + 1.
    EXPECT_EQ(core->autotuneRequests[0].requestId, (std::uint64_t{1} << 41) + 1);
    EXPECT_EQ(core->autotuneRequests[1].requestId, (std::uint64_t{1} << 41) + 2);

    // Makes the core answer this one function with an error, which selectStream has to turn into
    // the matching exception.
    core->statuses["kestrix_control_state_request_stream"] = KESTRIX_ERR_NOT_CONNECTED;
    EXPECT_THROW(source.selectStream(2, ControllerStream::attitude, 6), KestrixNotConnectedException);

    std::vector<AutotuneAckModel> acks;
    const Subscription s =
        source.autotuneAcks().listen([&](const AutotuneAckModel& a) { acks.push_back(a); });
    // Two answers that differ only in their command; the one for the actuator test must be
    // filtered out.
    for (const std::int32_t command : {KESTRIX_COMMAND_ACTUATOR_TEST, KESTRIX_COMMAND_AUTOTUNE}) {
        auto* record = core->newRecord<KestrixCommandAck>();
        record->vehicle = KestrixVehicleId{2, 6, 1, 0};
        record->command = command;
        // No request id is filled in, and the autotune answer still has to arrive: answers are
        // picked by command, not by the ids handed out above.
        record->result = KESTRIX_RESULT_IN_PROGRESS;
        record->progress = 30;
        core->commandAck(core->handle, record, nullptr);
    }
    test::drainEvents();
    EXPECT_EQ(acks, (std::vector<AutotuneAckModel>{{2, 6, {AutotuneOutcome::running, 30}}}));
}

}  // namespace
}  // namespace kestrix
