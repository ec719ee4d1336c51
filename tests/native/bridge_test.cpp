#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "core/kestrix_exception.h"

#include "event_loop.h"
#include "fake_core.h"
#include "native/kestrix_session.h"
#include "native/mavlink_transport.h"
#include "native/record_bridge.h"
#include "stream_collector.h"

namespace kestrix {
namespace {

using test::Collector;
using test::FakeCore;

class BridgeTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::shared_ptr<KestrixSession> session = MavlinkTransport::withApi(core).createSession();

    // The record has to come from the core's allocator, since the bridge hands it back there and
    // the core counts releases by address.
    KestrixVehicleState* state(std::int64_t time) {
        auto* record = core->newRecord<KestrixVehicleState>();
        record->time_us = time;
        return record;
    }
};

TEST_F(BridgeTest, DeliveriesArriveInOrderEachReleasedOnce) {
    Collector<VehicleState> early(session->telemetryBridge().events());
    auto* first = state(1);
    auto* second = state(2);
    core->telemetry(core->handle, first, nullptr);
    core->telemetry(core->handle, second, nullptr);
    test::drainEvents();
    // This listener joins after the first two records were handled and receives just the third:
    // the stream does not replay earlier events.
    Collector<VehicleState> late(session->telemetryBridge().events());
    auto* third = state(3);
    core->telemetry(core->handle, third, nullptr);
    test::drainEvents();

    ASSERT_EQ(early.values.size(), 3u);
    EXPECT_EQ(early.values[0].timestamp, 1);
    EXPECT_EQ(early.values[2].timestamp, 3);
    ASSERT_EQ(late.values.size(), 1u);
    EXPECT_EQ(late.values[0].timestamp, 3);
    // The records have been released by now. Their pointers serve as keys for the count and must
    // not be read through.
    EXPECT_EQ(core->releasesOf(first), 1);
    EXPECT_EQ(core->releasesOf(second), 1);
    EXPECT_EQ(core->releasesOf(third), 1);
}

TEST_F(BridgeTest, DeliveriesOfDifferentCallbacksKeepTheCoresOrder) {
    // RC channels have to be switched on first, while telemetry already runs once the session
    // exists.
    session->enableRcChannels();
    std::vector<std::string> seen;
    const Subscription rc = session->rcChannelsBridge().events().listen(
        [&](const RcChannels& channels) { seen.push_back("rc " + std::to_string(channels.raw[0])); });
    const Subscription telemetry = session->telemetryBridge().events().listen(
        [&](const VehicleState& s) { seen.push_back("state " + std::to_string(s.timestamp)); });
    // The two callbacks take turns, so handling all records of one bridge before those of the
    // other would show up as a changed order.
    for (int i = 1; i <= 100; ++i) {
        auto* channels = core->newRecord<KestrixRcChannels>();
        channels->raw[0] = static_cast<std::uint16_t>(1000 + i);
        core->rcChannels(core->handle, channels, nullptr);
        core->telemetry(core->handle, state(i), nullptr);
    }
    test::drainEvents();
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 1; i <= 100; ++i) {
        // Each round fills two places. For i = 3 these are index 4 with "rc 1003" and index 5 with
        // "state 3".
        EXPECT_EQ(seen[2 * (i - 1)], "rc " + std::to_string(1000 + i));
        EXPECT_EQ(seen[2 * (i - 1) + 1], "state " + std::to_string(i));
    }
}

TEST_F(BridgeTest, NullRecordIsIgnoredAndNothingReleased) {
    Collector<VehicleState> collector(session->telemetryBridge().events());
    core->telemetry(core->handle, nullptr, nullptr);
    test::drainEvents();
    EXPECT_TRUE(collector.values.empty());
    // With a null record there is no buffer to give back, so the free function must not be called
    // at all.
    EXPECT_EQ(core->count("kestrix_free_buffer"), 0);
}

// Describes one kind of record to RecordBridge: its types, the callback and its setter, a feature
// gate and the reader. Here the gate is empty, so no minimum version is asked for. The reader
// throws on a negative time, which gives the tests a failure they can trigger at will.
struct CheckedRecords {
    using Record = KestrixControlState;
    using Value = std::int64_t;
    static constexpr CallbackId id = CallbackId::controlState;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixControlStateSetCallback;
    static constexpr std::optional<AbiFeature> gate = std::nullopt;
    static Value read(const Record& record) {
        if (record.time_us < 0) {
            throw std::out_of_range("time before the epoch");
        }
        return record.time_us;
    }
};
class CheckedBridge final : public RecordBridge<CheckedRecords> {
public:
    using RecordBridge::RecordBridge;
};

TEST(RecordBridgeReader, AFailingReaderBecomesAnErrorEventAndTheRecordIsStillReleased) {
    auto core = std::make_shared<FakeCore>();
    // Built without a session, from a context that holds the core, its handle and a version. The
    // test therefore has to start and close the bridge itself.
    CheckedBridge bridge(std::make_shared<const CoreContext>(core, core->handle, AbiVersion{0, 19}));
    Collector<std::int64_t> collector(bridge.events());
    bridge.start();
    auto* bad = core->newRecord<KestrixControlState>();
    bad->time_us = -5;
    auto* good = core->newRecord<KestrixControlState>();
    good->time_us = 5;
    // The bad record goes first, so the value 5 arriving afterwards shows that a failed read does
    // not end the stream or block the queue.
    core->controlState(core->handle, bad, nullptr);
    core->controlState(core->handle, good, nullptr);
    test::drainEvents();
    EXPECT_EQ(collector.errors.size(), 1u);
    EXPECT_EQ(collector.values, (std::vector<std::int64_t>{5}));
    // The record whose read threw is released as well; release must not depend on the reader
    // returning normally.
    EXPECT_EQ(core->releasesOf(bad), 1);
    EXPECT_EQ(core->releasesOf(good), 1);
    // A null result means that closing finished without an error. The stream reports its end after
    // that, and the earlier read error does not count against the close.
    EXPECT_EQ(test::await(bridge.close()), nullptr);
    EXPECT_TRUE(collector.done);
}

TEST_F(BridgeTest, RestartDropsDeliveriesOfTheEarlierInstallation) {
    session->enableControlState();
    Collector<ControlState> collector(session->controlStateBridge().events());
    auto* old = core->newRecord<KestrixControlState>();
    old->time_us = 1;
    core->controlState(core->handle, old, nullptr);  // queued, not yet handled
    // Switching off and on again starts a new installation under the same handle. The waiting
    // record belongs to the earlier one and must not appear as an event of the new one, but its
    // buffer still has to be freed.
    session->disableControlState();
    session->enableControlState();
    auto* fresh = core->newRecord<KestrixControlState>();
    fresh->time_us = 2;
    core->controlState(core->handle, fresh, nullptr);
    test::drainEvents();

    ASSERT_EQ(collector.values.size(), 1u);
    EXPECT_EQ(collector.values[0].timeUs, 2);
    EXPECT_EQ(core->releasesOf(old), 1);
    EXPECT_EQ(core->releasesOf(fresh), 1);
    // Two installations leave the generation at 1, so the restart has raised it once.
    EXPECT_EQ(session->controlStateBridge().generation(), 1);
    EXPECT_EQ(test::await(session->controlStateBridge().drained()), nullptr);
}

TEST(ParamBridgeInstall, FailureOfTheSecondCallbackRemovesAllThree) {
    auto core = std::make_shared<FakeCore>();
    // Only the "set" form of this call is made to fail, so the later removal of the same callback
    // works normally. Status 5 arrives as KestrixBusyException.
    core->statuses["kestrix_param_set_list_callback set"] = 5;
    auto session = MavlinkTransport::withApi(core).createSession();
    // Opening the session has already made calls; clearing them leaves just those of
    // enableParameters() to compare.
    core->calls.clear();
    EXPECT_THROW(session->enableParameters(), KestrixBusyException);
    // The third callback was not reached, yet it is removed with the others. The cleanup does not
    // track how far the installation got, so it cannot leave one behind.
    EXPECT_EQ(core->callsStartingWith("kestrix_param"), (std::vector<std::string>{
                                                            "kestrix_param_set_value_callback set",
                                                            "kestrix_param_set_list_callback set",
                                                            "kestrix_param_set_value_callback remove",
                                                            "kestrix_param_set_list_callback remove",
                                                            "kestrix_param_set_write_callback remove",
                                                        }));
    EXPECT_FALSE(session->paramBridge().isStarted());
    // Vehicle information is also part of enabling parameters. It must not be installed once the
    // parameter callbacks have failed.
    EXPECT_EQ(core->count("kestrix_vehicle_info_set_callback set"), 0);
    EXPECT_EQ(test::await(session->paramBridge().drained()), nullptr);
    // The receivers are gone from the lookup too, so a late call from the core would find no
    // object to deliver to.
    EXPECT_EQ(findReceiver(core->handle, CallbackId::paramValue), nullptr);
    EXPECT_EQ(findReceiver(core->handle, CallbackId::paramWrite), nullptr);
}

TEST_F(BridgeTest, ParamResultsGoToTheirOwnStreams) {
    session->enableParameters();
    Collector<ParamValue> values(session->paramBridge().events());
    Collector<ParamListResult> lists(session->paramBridge().listResults());
    Collector<ParamWriteResult> writes(session->paramBridge().writeResults());
    auto* list = core->newRecord<KestrixParamListResult>();
    list->received = 900;
    core->paramList(core->handle, list, nullptr);
    core->paramWrite(core->handle, core->newRecord<KestrixParamWriteResult>(), nullptr);
    test::drainEvents();
    // One bridge serves three callbacks with a stream each; a list or write result must not show
    // up among the values.
    EXPECT_TRUE(values.values.empty());
    ASSERT_EQ(lists.values.size(), 1u);
    EXPECT_EQ(lists.values[0].received, 900);
    EXPECT_EQ(writes.values.size(), 1u);
    EXPECT_EQ(core->releasesOf(list), 1);
}

TEST_F(BridgeTest, MissionDownloadsReadTheArrayAndReleaseItOnce) {
    session->enableMissionDownload();
    Collector<MissionDownloadResult> results(session->missionBridge().events());
    // All three items share one block, so the array is released with a single call, whatever its
    // length.
    auto* items = static_cast<KestrixMissionItem*>(core->allocate(3 * sizeof(KestrixMissionItem)));
    for (std::uint32_t i = 0; i < 3; ++i) {
        items[i].seq = i;
        items[i].x = 25.0 + i;
    }
    // An array with no items can still be a real allocation. Deciding by the count instead of the
    // pointer would leak it.
    auto* emptyArray = static_cast<KestrixMissionItem*>(core->allocate(1));
    const KestrixVehicleId vehicle{1, 1, 1, 0};
    core->missionDownload(core->handle, 7, vehicle, 0, items, 3, nullptr);
    // A failed download brings a status, here 3, and a null array. It is still delivered, because
    // the requester waits for an answer to its id.
    core->missionDownload(core->handle, 8, vehicle, 3, nullptr, 0, nullptr);
    core->missionDownload(core->handle, 9, vehicle, 0, emptyArray, 0, nullptr);
    test::drainEvents();

    ASSERT_EQ(results.values.size(), 3u);
    EXPECT_EQ(results.values[0].requestId, 7u);
    ASSERT_EQ(results.values[0].items.size(), 3u);
    EXPECT_EQ(results.values[0].items[2].seq, 2u);
    // The last item has x = 25 + 2 = 27, which shows that the whole array was read and not just
    // its first element.
    EXPECT_EQ(results.values[0].items[2].x, 27.0);
    EXPECT_EQ(results.values[1].status, 3);
    EXPECT_TRUE(results.values[1].items.empty());
    EXPECT_TRUE(results.values[2].items.empty());
    EXPECT_EQ(core->releasesOf(items), 1);
    EXPECT_EQ(core->releasesOf(emptyArray), 1);
    // Three deliveries, two frees: the null array of the failed download is not passed to the free
    // function.
    EXPECT_EQ(core->count("kestrix_free_buffer"), 2);
}

TEST_F(BridgeTest, FtpEventsCarryTheirDataAndStaleOnesAreOnlyReleased) {
    session->enableFileTransfer();
    Collector<FtpEvent> events(session->ftpBridge().events());
    auto makeEvent = [&](std::uint32_t size) {
        // The file data follows the event header in the same allocation. One release frees both,
        // so the bridge has to copy the bytes before it gives the buffer back.
        auto* event = static_cast<KestrixFtpEvent*>(core->allocate(sizeof(KestrixFtpEvent) + size));
        event->kind = KESTRIX_FTP_DONE;
        event->data_size = size;
        for (std::uint32_t i = 0; i < size; ++i) {
            KESTRIX_FTP_EVENT_DATA(event)[i] = static_cast<std::uint8_t>('a' + i);
        }
        return event;
    };
    auto* current = makeEvent(3);
    core->ftp(core->handle, current, nullptr);
    test::drainEvents();
    ASSERT_EQ(events.values.size(), 1u);
    // Size 3 fills the data with 'a', 'b' and 'c'. The length comes from data_size, as the bytes
    // have no terminator.
    EXPECT_EQ(events.values[0].data, QByteArray("abc"));

    auto* stale = makeEvent(5);
    core->ftp(core->handle, stale, nullptr);  // queued; the bridge stops before it is handled
    session->ftpBridge().stop();
    test::drainEvents();
    EXPECT_EQ(events.values.size(), 1u);
    EXPECT_EQ(core->releasesOf(current), 1);
    EXPECT_EQ(core->releasesOf(stale), 1);
}

TEST_F(BridgeTest, CloseReleasesQueuedDeliveriesBeforeDestroyAndEndsEveryStream) {
    Collector<VehicleState> telemetry(session->telemetryBridge().events());
    // This bridge was not started. Its listeners must still see the end of the stream, but closing
    // must not remove a callback that was never installed.
    Collector<SysHealth> health(session->sysHealthBridge().events());  // never started
    auto* queued = state(9);
    core->telemetry(core->handle, queued, nullptr);
    // There is no drainEvents() before this on purpose: close() has to deal with the waiting
    // record itself, by releasing it without delivering it.
    EXPECT_EQ(test::await(session->close()), nullptr);

    EXPECT_TRUE(telemetry.values.empty());
    EXPECT_TRUE(telemetry.done);
    EXPECT_TRUE(health.done);
    EXPECT_EQ(core->count("kestrix_sys_health_set_callback remove"), 0);
    EXPECT_EQ(core->releasesOf(queued), 1);
    const auto freeAt = std::find(core->calls.begin(), core->calls.end(), "kestrix_free_buffer");
    const auto destroyAt = std::find(core->calls.begin(), core->calls.end(), "kestrix_destroy");
    // The buffer is freed through the core, so that must happen before the core is destroyed. If
    // no free had been recorded, find would return the end of the list and this check would fail
    // too.
    EXPECT_LT(freeAt, destroyAt);
}

TEST(StreamBridgeClose, StartAfterCloseInstallsNothing) {
    auto core = std::make_shared<FakeCore>();
    CheckedBridge bridge(std::make_shared<const CoreContext>(core, core->handle, AbiVersion{0, 19}));
    // Closing a bridge that was not started completes at once without an error.
    const auto first = bridge.close();
    EXPECT_EQ(test::await(first), nullptr);
    // Closing is final: a later start is quietly ignored instead of throwing. The empty call list
    // shows that neither step touched the core, not even to remove a callback.
    bridge.start();
    EXPECT_FALSE(bridge.isStarted());
    EXPECT_TRUE(core->calls.empty());
}

}  // namespace
}  // namespace kestrix
