/*
 * Checks how the parameter repository turns single value records into a stream of ParameterSet
 * snapshots. A test calls sync, wraps the stream in a Listener, feeds records and the end-of-list
 * message through the fake data source, and then advances the fake clock and drains events.
 * Listening is what starts the download; it ends with the list-done message, a refused request, 30
 * s without a matching record, or cancellation. Snapshots are held back to about one per 150 ms,
 * apart from the first and the final one.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/fake_clock.h"
#include "core/kestrix_exception.h"
#include "fake_parameter_sources.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "printers.h"
#include "telemetry/failure_stream.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::drainEvents;
using test::FakeParameterDataSource;

// Everything one download stream delivers.
struct Listener {
    std::vector<ParameterSet> snapshots;
    std::vector<Failure> errors;
    bool done = false;
    Subscription subscription;

    // The callbacks capture this, so a Listener must not be copied or moved while it is
    // subscribed. Errors are converted to Failure so that tests can compare them directly.
    explicit Listener(const Stream<ParameterSet>& stream) {
        subscription = stream.listen([this](const ParameterSet& set) { snapshots.push_back(set); },
                                     [this](std::exception_ptr error) { errors.push_back(asFailure(error)); },
                                     [this] { done = true; });
    }
};

class ParameterDownloadTest : public ::testing::Test {
  protected:
    FakeClock clock;
    std::shared_ptr<FakeParameterDataSource> source = std::make_shared<FakeParameterDataSource>();
    // The two durations are the snapshot interval of 150 ms and the idle limit of 30 s; the times
    // used in the tests are chosen around them.
    VehicleParameterRepositoryImpl repository{[this] { return source; }, 150ms, 30s, clock};

    Stream<ParameterSet> sync(int linkId = 1, int systemId = 2) {
        auto stream = repository.syncParameters(linkId, systemId);
        EXPECT_TRUE(stream.has_value());
        // If the repository returned a failure, the EXPECT above reports it and the test goes on
        // with an empty stream instead of reading a missing value.
        return stream.value_or(Stream<ParameterSet>());
    }
    void value(const QString& name, double v, std::optional<int> index = std::nullopt, int count = 0,
               int linkId = 1, int systemId = 2, std::optional<ParameterType> type = ParameterType::real32) {
        // The order changes here: this helper takes the index before the count, the model takes
        // the count before the index.
        source->values.add(ParamValueModel{linkId, systemId, name, v, count, index, type});
    }
};

TEST_F(ParameterDownloadTest, NothingHappensUntilTheStreamIsListenedTo) {
    const Stream<ParameterSet> stream = sync();
    clock.advance(60s);
    EXPECT_TRUE(source->listRequests.empty());

    Listener listener(stream);
    // The request goes out during listen itself, with no event processing in between. The 60 s
    // before it, twice the idle limit, had no effect because no time was being counted.
    EXPECT_EQ(source->listRequests, (std::vector<std::pair<int, int>>{{1, 2}}));
    // A download stream serves one listener; a second listen is a programming error and does not
    // start another download.
    EXPECT_THROW(stream.listen([](const ParameterSet&) {}), std::logic_error);
}

TEST_F(ParameterDownloadTest, AVehicleThatNeverAnswersEndsIncompleteAfterTheIdleLimit) {
    Listener listener(sync());
    drainEvents();
    ASSERT_EQ(listener.snapshots.size(), 1u);
    // The first snapshot arrives before the vehicle has sent a value and equals a default-built
    // set, so a view has something to show at once.
    EXPECT_EQ(listener.snapshots[0], ParameterSet());

    // 29999 ms plus 1 ms reaches exactly the idle limit of 30 s.
    clock.advance(29999ms);
    drainEvents();
    EXPECT_FALSE(listener.done);
    clock.advance(1ms);
    drainEvents();
    ASSERT_EQ(listener.snapshots.size(), 2u);
    EXPECT_EQ(listener.snapshots[1], ParameterSet({}, {}, 0, 0, ParameterSyncStatus::incomplete));
    EXPECT_TRUE(listener.done);
    EXPECT_FALSE(source->values.hasListener());
    EXPECT_FALSE(source->listsDone.hasListener());
}

TEST_F(ParameterDownloadTest, AFastListGivesAboutOneSnapshotPerIntervalAndOneFinalSnapshot) {
    Listener listener(sync());
    // 500 records at 2 ms each take 1000 ms, which holds six full intervals of 150 ms. That is why
    // 6 or 7 loading snapshots are expected and not 500.
    for (int i = 0; i < 500; ++i) {
        clock.advance(2ms);
        value(QStringLiteral("P%1").arg(i), i, i, 500);
    }
    source->listsDone.add(ParamListDoneModel{1, 2, true, 500, 500});
    drainEvents();

    // This must be an ASSERT: the size is unsigned, and subtracting 2 from a smaller one would
    // wrap around to a huge number.
    ASSERT_GE(listener.snapshots.size(), 3u);
    const std::size_t loading = listener.snapshots.size() - 2;  // beside the first and the final
    EXPECT_GE(loading, 6u);
    EXPECT_LE(loading, 7u);
    for (std::size_t i = 0; i + 1 < listener.snapshots.size(); ++i) {
        EXPECT_EQ(listener.snapshots[i].status(), ParameterSyncStatus::loading);
    }
    const ParameterSet& last = listener.snapshots.back();
    EXPECT_EQ(last.status(), ParameterSyncStatus::complete);
    EXPECT_EQ(last.values().size(), 500);
    EXPECT_EQ(last.received(), 500);
    EXPECT_EQ(last.total(), 500);
    EXPECT_EQ(last.values().entries().front().first, QStringLiteral("P0"));
    EXPECT_EQ(last.typeOf(QStringLiteral("P7")), ParameterType::real32);
    EXPECT_TRUE(listener.done);
    // Both the snapshot timer and the idle timer must be gone, or they would fire after the stream
    // has ended.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(ParameterDownloadTest, RecordsOfOtherVehiclesChangeNothingAndDoNotKeepItAlive) {
    Listener listener(sync());
    // The foreign records arrive at 20 s and the download still ends at 30 s. Had they restarted
    // the idle limit, it would run until 50 s. One record differs in the link, one in the system,
    // and the list end belongs to system 5.
    clock.advance(20s);
    value(QStringLiteral("OTHER_LINK"), 1, 0, 10, 3, 2);
    value(QStringLiteral("OTHER_SYSTEM"), 1, 0, 10, 1, 5);
    source->listsDone.add(ParamListDoneModel{1, 5, true, 10, 10});
    clock.advance(10s);
    drainEvents();
    ASSERT_TRUE(listener.done);
    EXPECT_TRUE(listener.snapshots.back().values().isEmpty());
    EXPECT_EQ(listener.snapshots.back().status(), ParameterSyncStatus::incomplete);
}

TEST_F(ParameterDownloadTest, ReceivedCountsIndexesOrElseNamesAndARepeatCountsOnce) {
    Listener byIndex(sync());
    value(QStringLiteral("A"), 1, 0, 3);
    // The same index arrives again with a new value: it is counted once, so two indexes are
    // received out of 3, and the later value 2 wins.
    value(QStringLiteral("A"), 2, 0, 3);
    value(QStringLiteral("B"), 1, 1, 3, 1, 2, std::nullopt);
    clock.advance(150ms);
    drainEvents();
    ASSERT_EQ(byIndex.snapshots.size(), 2u);
    const ParameterSet& snapshot = byIndex.snapshots[1];
    EXPECT_EQ(snapshot.received(), 2);
    EXPECT_EQ(snapshot.total(), 3);
    EXPECT_EQ(snapshot[QStringLiteral("A")], 2.0);
    // B came without a type, so it has a value but no entry in the type map.
    EXPECT_FALSE(snapshot.types().contains(QStringLiteral("B")));
    // Cancel before the clock moves on by 30 s below, so that this download's timers play no part
    // in the second half.
    byIndex.subscription.cancel();

    Listener byName(sync(4, 4));
    // Without indexes the distinct names are counted, which gives 2. The total stays 0 because
    // these records carry a count of 0.
    source->values.add(ParamValueModel{4, 4, QStringLiteral("X"), 1, 0, std::nullopt, std::nullopt});
    source->values.add(ParamValueModel{4, 4, QStringLiteral("Y"), 1, 0, std::nullopt, std::nullopt});
    clock.advance(30s);
    drainEvents();
    EXPECT_EQ(byName.snapshots.back().received(), 2);
    EXPECT_EQ(byName.snapshots.back().total(), 0);
}

TEST_F(ParameterDownloadTest, TheListEndDecidesTheStatusAndTheCounts) {
    for (const bool ok : {true, false}) {
        Listener listener(sync());
        value(QStringLiteral("A"), 1, 0, 10);
        // One record with a count of 10 was seen, but the message reports 480 of 500, and those
        // numbers replace the ones gathered so far.
        source->listsDone.add(ParamListDoneModel{1, 2, ok, 480, 500});
        drainEvents();
        ASSERT_TRUE(listener.done);
        const ParameterSet& last = listener.snapshots.back();
        EXPECT_EQ(last.status(), ok ? ParameterSyncStatus::complete : ParameterSyncStatus::incomplete);
        EXPECT_EQ(last.received(), 480);
        EXPECT_EQ(last.total(), 500);
        EXPECT_EQ(listener.snapshots.size(), 2u);  // the final snapshot does not wait for the interval
    }
}

TEST_F(ParameterDownloadTest, ABusyCoreIsIgnoredAnyOtherRefusalEndsTheDownload) {
    // Busy means that a download is already running whose records arrive on the same streams, so
    // the listener stays and completes from them.
    source->listError = std::make_exception_ptr(KestrixBusyException(QStringLiteral("download running")));
    Listener busy(sync());
    value(QStringLiteral("A"), 1, 0, 1);
    source->listsDone.add(ParamListDoneModel{1, 2, true, 1, 1});
    drainEvents();
    EXPECT_TRUE(busy.errors.empty());
    EXPECT_EQ(busy.snapshots.back().status(), ParameterSyncStatus::complete);

    source->listError =
        std::make_exception_ptr(KestrixNotConnectedException(QStringLiteral("link 1 is down")));
    Listener refused(sync());
    drainEvents();
    EXPECT_EQ(refused.errors, std::vector<Failure>{Failure::link(QStringLiteral("link 1 is down"))});
    // The subscriber gets the error and also a closing snapshot marked incomplete, so a view does
    // not stay in the loading state.
    ASSERT_EQ(refused.snapshots.size(), 2u);
    EXPECT_EQ(refused.snapshots[1].status(), ParameterSyncStatus::incomplete);
    EXPECT_TRUE(refused.done);
}

TEST_F(ParameterDownloadTest, CancellingStopsTimersAndListening) {
    Listener listener(sync());
    value(QStringLiteral("A"), 1, 0, 10);
    listener.subscription.cancel();
    // Checked without draining events: cancelling must detach and stop the timers at once.
    EXPECT_FALSE(source->values.hasListener());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(ParameterDownloadTest, AFailingDataSourceIsAFailureAndIsAskedAgainNextTime) {
    int calls = 0;
    VehicleParameterRepositoryImpl failing{
        [&]() -> std::shared_ptr<VehicleParameterDataSource> {
            // The first lookup throws and must not be remembered. The second succeeds and is kept
            // for the third sync, so three syncs make two lookups.
            if (++calls == 1) {
                throw KestrixUnsupportedException(QStringLiteral("parameters needs ABI 0.10"));
            }
            return source;
        },
        150ms, 30s, clock};
    const auto first = failing.syncParameters(1, 2);
    // The failure is returned by syncParameters itself; there is no stream to listen to in this
    // case.
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error(), Failure::unsupported(QStringLiteral("parameters needs ABI 0.10")));
    EXPECT_TRUE(failing.syncParameters(1, 2).has_value());
    EXPECT_TRUE(failing.syncParameters(1, 2).has_value());
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace kestrix
