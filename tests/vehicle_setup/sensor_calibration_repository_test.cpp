/*
 * Checks how the repository picks one vehicle's messages out of shared streams, and how it turns a
 * factory reset command and its later answers into one awaited result. The fake source hands out
 * request ids and lets a test push progress and answers by hand. A reset ends with a final answer
 * under its own id or, failing that, at the 6 s limit on the fake clock.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <chrono>
#include <functional>

#include "core/fake_clock.h"
#include "vehicle_setup/sensors/sensor_calibration_repository_impl.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;

void pump() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

class FakeCalibrationSource final : public SensorCalibrationDataSource {
  public:
    std::uint64_t start(int, int, CalibrationType) override { return ++lastId; }
    void proceed(int, int) override {}
    void cancel(int, int) override {}
    Stream<CalibrationProgressModel> updates() override { return progress.stream(); }
    std::uint64_t sendFactoryReset(int, int systemId) override {
        ++lastId;
        if (onReset) onReset(lastId, systemId);
        return lastId;
    }
    Stream<FactoryResetAckModel> factoryResetAcks() override { return acks.stream(); }

    // Sync streams hand an event to their listeners inside add(), so a test can check the effect
    // without pumping.
    StreamController<CalibrationProgressModel> progress{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<FactoryResetAckModel> acks{StreamOptions{.broadcast = true, .sync = true}};
    // Runs inside sendFactoryReset, before the caller has the id. An answer added here is
    // therefore early: the repository must listen before it sends, and hold what arrives until it
    // knows its id.
    std::function<void(std::uint64_t, int)> onReset;
    std::uint64_t lastId = 0;
};

struct Fixture {
    FakeClock clock;
    std::shared_ptr<FakeCalibrationSource> source = std::make_shared<FakeCalibrationSource>();
    SensorCalibrationRepositoryImpl repository{[this] { return source; }, 6s, clock};
    VehicleTarget target{2, 7, AutopilotKind::px4, {}};
};

TEST(SensorCalibrationRepository, WatchKeepsTheTargetsUpdates) {
    Fixture f;
    auto stream = f.repository.watch(f.target);
    ASSERT_TRUE(stream);
    std::vector<std::uint64_t> seen;
    auto sub = stream->listen([&](const CalibrationProgress& p) { seen.push_back(p.requestId); });
    CalibrationProgress p;
    // The target is link 2, system 7. The second entry differs in the link and the third in the
    // system, so only id 1 gets through.
    for (auto [link, system, id] : std::vector<std::tuple<int, int, std::uint64_t>>{{2, 7, 1}, {1, 7, 2}, {2, 8, 3}}) {
        p.requestId = id;
        f.source->progress.add({link, system, p});
    }
    EXPECT_EQ(seen, std::vector<std::uint64_t>{1});
    EXPECT_EQ(f.repository.start(f.target, CalibrationType::gyro), 1u);
}

TEST(SensorCalibrationRepository, FactoryResetWaitsForItsOwnFinalAnswer) {
    Fixture f;
    // An early in-progress answer, one for another request, then the refusal.
    f.source->onReset = [&](std::uint64_t id, int system) {
        f.source->acks.add({id, system, false, "inProgress"});
    };
    auto pending = f.repository.factoryReset(f.target);
    // An acceptance for another request must not finish this one, nor may an inProgress under its
    // own id.
    f.source->acks.add({f.source->lastId + 5, 7, true, "accepted"});
    f.source->acks.add({f.source->lastId, 7, false, "inProgress"});
    pump();
    EXPECT_FALSE(pending.isReady());
    f.source->acks.add({f.source->lastId, 7, false, "denied"});
    pump();
    const auto denied = QCoro::waitFor(std::move(pending));
    EXPECT_EQ(denied.error(), Failure::commandRejected("factory reset denied", "denied", 7, 0));
    EXPECT_FALSE(f.source->acks.hasListener());

    // Here the early answer is already the final one, and the call must still succeed.
    f.source->onReset = [&](std::uint64_t id, int system) { f.source->acks.add({id, system, true, "accepted"}); };
    EXPECT_TRUE(QCoro::waitFor(f.repository.factoryReset(f.target)));

    f.source->onReset = {};
    auto silent = f.repository.factoryReset(f.target);
    // 5999 ms is still within the 6 s limit; one more millisecond reaches it and gives the
    // timeout.
    f.clock.advance(5999ms);
    pump();
    EXPECT_FALSE(silent.isReady());
    f.clock.advance(1ms);
    EXPECT_EQ(QCoro::waitFor(std::move(silent)).error(), Failure::timeout("no answer to the factory reset"));
}

}  // namespace
}  // namespace kestrix
