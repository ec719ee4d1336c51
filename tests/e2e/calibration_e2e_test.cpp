// Sensor calibrations over the real core: the calibration data source against a simulated PX4
// and ArduPilot vehicle, each calibration kind from start to its one final event, stepped where
// the vehicle asks, and the runs that are refused, fail, are cancelled, time out or lose their
// vehicle.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

#include "core/kestrix_exception.h"
#include "event_wait.h"
#include "loopback_rig.h"
#include "mavlink/enums.h"
#include "native/sensor_calibration_ffi_data_source.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
using sim::Autopilot;

// This is 2^41, or 2199023255552. The first request of a fresh data source is numbered one above
// it, so in the test of all kinds the gyroscope run is kBase + 1 and the compass run kBase + 2.
constexpr std::uint64_t kBase = std::uint64_t{1} << 41;
const std::set<VehicleSide> kAllSides{VehicleSide::down,     VehicleSide::up,   VehicleSide::noseDown,
                                      VehicleSide::tailDown, VehicleSide::left, VehicleSide::right};

// Each test gets a new vehicle of one autopilot, and the two listeners set up in the constructor
// collect the events in arrival order. Tests start a run, poll the collected events by its id
// until the run reaches the wanted state, then judge the run as a whole. With autoPlace on, the
// first listener also plays the operator.
class CalibrationEndToEnd : public ::testing::TestWithParam<Autopilot> {
  protected:
    CalibrationEndToEnd() {
        subscriptions.push_back(source->updates().listen([this](const CalibrationProgressModel& m) {
            seen.push_back(m);
            // Place the vehicle once on each side it asks for, as an operator would.
            const auto& p = m.progress;
            if (autoPlace && p.phase == CalibrationPhase::waitingForSide && p.currentSide) {
                // The same request may arrive in several events but must be answered once, so the
                // answer is keyed by run, side and number of sides done. Two events asking for
                // left with two sides completed give one proceed(); the next side, asked with
                // three completed, gives another, and a new run differs by its request id.
                const auto ask = std::make_tuple(p.requestId, *p.currentSide, p.sidesCompleted.size());
                if (ask != lastAsk) {
                    // Stored before the call, so an event delivered from within proceed() would
                    // already find its request answered.
                    lastAsk = ask;
                    source->proceed(m.linkId, m.systemId);
                }
            }
        }));
        subscriptions.push_back(source->factoryResetAcks().listen(
            [this](const FactoryResetAckModel& a) { resets.push_back(a); }));
        link = rig.connectAndStartVehicle();
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(waitUntil([&] { return !rig.telemetry.empty(); }, 5s));
    }

    bool px4() const { return GetParam() == Autopilot::px4; }

    void behave(const sim::CalibrationBehaviour& behaviour) {
        rig.withVehicle([&](sim::Vehicle& v) {
            v.set_calibration_behaviour(behaviour);
            return 0;
        });
    }

    std::vector<CalibrationProgress> runOf(std::uint64_t id) const {
        std::vector<CalibrationProgress> out;
        for (const auto& m : seen) {
            if (m.progress.requestId == id) out.push_back(m.progress);
        }
        return out;
    }
    // Only the latest event counts here, so a run that has moved on no longer waits; finished()
    // instead accepts a final event anywhere in the run, which keeps it true even if something
    // follows.
    bool waitingForSide(std::uint64_t id) const {
        const auto run = runOf(id);
        return !run.empty() && run.back().phase == CalibrationPhase::waitingForSide;
    }
    bool finished(std::uint64_t id) const {
        const auto run = runOf(id);
        return std::any_of(run.begin(), run.end(), [](const CalibrationProgress& p) { return p.isFinal(); });
    }
    // Runs the calibration to its final event; the whole run.
    std::vector<CalibrationProgress> calibrate(CalibrationType type, std::chrono::milliseconds limit = 10s) {
        const std::uint64_t id = source->start(link, 1, type);
        // On a timeout the function still returns what has arrived, perhaps nothing: it has a
        // return value, so the failed wait is recorded without stopping the test.
        EXPECT_TRUE(waitUntil([&] { return finished(id); }, limit)) << static_cast<int>(type);
        // Nothing comes after the final event.
        pause(100ms);
        return runOf(id);
    }
    static int finals(const std::vector<CalibrationProgress>& run) {
        return static_cast<int>(
            std::count_if(run.begin(), run.end(), [](const auto& p) { return p.isFinal(); }));
    }

    LoopbackRig rig{GetParam()};
    std::shared_ptr<SensorCalibrationFfiDataSource> source =
        std::make_shared<SensorCalibrationFfiDataSource>(rig.session());
    int link = 0;
    bool autoPlace = true;
    // Request id 0 matches no run, as the ids start above kBase, so the first request for a side
    // is always answered.
    std::tuple<std::uint64_t, VehicleSide, std::size_t> lastAsk{0, VehicleSide::down, 0};
    std::vector<CalibrationProgressModel> seen;
    std::vector<FactoryResetAckModel> resets;
    // Declared last, so destroyed first: the listeners write into the members above and must be
    // gone before those are.
    std::vector<Subscription> subscriptions;
};

TEST_P(CalibrationEndToEnd, EachKindRunsFromStartingToSucceeded) {
    std::vector<CalibrationType> kinds{CalibrationType::gyro,     CalibrationType::compass,
                                       CalibrationType::accel,    CalibrationType::level,
                                       CalibrationType::airspeed, CalibrationType::pressure};
    if (!px4()) {
        kinds.push_back(CalibrationType::accelSimple);
    }
    std::uint64_t expectedId = kBase;
    for (const CalibrationType type : kinds) {
        SCOPED_TRACE(static_cast<int>(type));
        const auto run = calibrate(type);
        ASSERT_GE(run.size(), 2u);
        // Counted up before comparing, so the ids have to be consecutive across the runs, with
        // none skipped or reused.
        EXPECT_EQ(run.front().requestId, ++expectedId);
        EXPECT_EQ(run.front().phase, CalibrationPhase::starting);
        EXPECT_EQ(run.front().type, type);
        EXPECT_EQ(run.back().phase, CalibrationPhase::succeeded);
        EXPECT_EQ(run.back().failureReason, CalibrationFailureReason::none);
        EXPECT_EQ(finals(run), 1);
        if (type == CalibrationType::accel) {
            const bool waited = std::any_of(run.begin(), run.end(), [](const auto& p) {
                return p.phase == CalibrationPhase::waitingForSide;
            });
            EXPECT_TRUE(waited);
            EXPECT_EQ(run.back().sidesAsked, kAllSides);
            EXPECT_EQ(run.back().sidesCompleted, kAllSides);
        }
        if (type == CalibrationType::compass && !px4()) {
            ASSERT_EQ(run.back().compasses.size(), 2u);
            EXPECT_EQ(run.back().compasses[0].compass, 1);
            EXPECT_TRUE(run.back().compasses[1].complete);
            // Compared exactly, which works because 9.25 has an exact binary form and loses
            // nothing between float and double.
            EXPECT_EQ(run.back().compasses[1].fitness, 9.25);
        }
        if (px4()) {
            // PX4's texts come with the events.
            const bool told = std::any_of(run.begin(), run.end(), [](const auto& p) {
                return p.message && p.message->text.startsWith(QStringLiteral("[cal] calibration started"));
            });
            EXPECT_TRUE(told);
            EXPECT_EQ(run.back().progress, 100);
        }
    }
}

TEST_P(CalibrationEndToEnd, CompassMotReportsInterferenceUntilTheOperatorEndsIt) {
    if (px4()) {
        EXPECT_THROW(source->start(link, 1, CalibrationType::compassMot), KestrixUnsupportedException);
        return;
    }
    const std::uint64_t id = source->start(link, 1, CalibrationType::compassMot);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto run = runOf(id);
            return !run.empty() && run.back().interference && *run.back().interference >= 9;
        },
        5s));
    EXPECT_GT(*runOf(id).back().current, 0.0);
    EXPECT_FALSE(finished(id));
    // Here proceed() ends the run, whereas in an accelerometer run it confirms one side and leads
    // to the next.
    source->proceed(link, 1);
    ASSERT_TRUE(waitUntil([&] { return finished(id); }, 5s));
    EXPECT_EQ(runOf(id).back().phase, CalibrationPhase::succeeded);
}

TEST_P(CalibrationEndToEnd, ACancelledRunEndsOnceAndTheVehicleIsTold) {
    autoPlace = false;
    const std::uint64_t id = source->start(link, 1, CalibrationType::accel);
    ASSERT_TRUE(waitUntil([&] { return waitingForSide(id); }, 5s));
    source->cancel(link, 1);
    ASSERT_TRUE(waitUntil([&] { return finished(id); }, 2s));
    // Leaves time for a second final event to arrive, for instance after the vehicle's own answer
    // to the cancel; the count below would show it.
    pause(300ms);
    const auto run = runOf(id);
    EXPECT_EQ(run.back().phase, CalibrationPhase::cancelled);
    EXPECT_EQ(finals(run), 1);
    // Nothing runs any more, in the core or on the vehicle (which refuses a start while it
    // calibrates): going on is refused, the next calibration runs.
    EXPECT_THROW(source->proceed(link, 1), KestrixInvalidStateException);
    const auto next = calibrate(CalibrationType::gyro);
    EXPECT_EQ(next.back().phase, CalibrationPhase::succeeded);
}

TEST_P(CalibrationEndToEnd, ASilentVehicleTimesTheRunOut) {
    behave(sim::CalibrationBehaviour{.stall = true});
    // The limit is above the default 10 seconds to leave room for the run's own timeout; if the
    // test gave up first, it would see no final event.
    const auto run = calibrate(CalibrationType::compass, 15s);
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(run.back().phase, CalibrationPhase::failed);
    EXPECT_EQ(run.back().failureReason, CalibrationFailureReason::timeout);
    EXPECT_FALSE(run.back().rejection);
    EXPECT_EQ(finals(run), 1);
}

TEST_P(CalibrationEndToEnd, RefusedAndFailedRunsSayWhy) {
    behave(sim::CalibrationBehaviour{.refuse = mavlink::MavResult::DENIED});
    auto run = calibrate(CalibrationType::level);
    EXPECT_EQ(run.back().phase, CalibrationPhase::failed);
    EXPECT_EQ(run.back().failureReason, CalibrationFailureReason::rejected);
    EXPECT_EQ(run.back().rejection, CalibrationRejection::denied);

    // Naming only fail leaves refuse at its default, so this run gets past the start and breaks
    // down later. The results differ accordingly: a refused start carries a rejection, here
    // denied, while a failed run has none.
    behave(sim::CalibrationBehaviour{.fail = true});
    run = calibrate(CalibrationType::accel);
    EXPECT_EQ(run.back().phase, CalibrationPhase::failed);
    EXPECT_EQ(run.back().failureReason, CalibrationFailureReason::autopilot);
    EXPECT_FALSE(run.back().rejection);
    EXPECT_EQ(finals(run), 1);
}

TEST_P(CalibrationEndToEnd, LosingTheVehicleEndsTheRun) {
    autoPlace = false;
    const std::uint64_t id = source->start(link, 1, CalibrationType::accel);
    ASSERT_TRUE(waitUntil([&] { return waitingForSide(id); }, 5s));
    // Stopping the vehicle while a side is awaited separates a lost link from a vehicle that
    // merely stays silent: the reason has to be linkLost, not timeout.
    rig.stopVehicle();
    ASSERT_TRUE(waitUntil([&] { return finished(id); }, 10s));
    const auto run = runOf(id);
    EXPECT_EQ(run.back().phase, CalibrationPhase::failed);
    EXPECT_EQ(run.back().failureReason, CalibrationFailureReason::linkLost);
    EXPECT_EQ(finals(run), 1);
}

TEST_P(CalibrationEndToEnd, FactoryResetIsAnsweredUnderItsOwnId) {
    const std::uint64_t id = source->sendFactoryReset(link, 1);
    EXPECT_EQ(id, kBase + 1);
    ASSERT_TRUE(waitUntil([&] { return !resets.empty(); }, 5s));
    EXPECT_EQ(resets.back(), (FactoryResetAckModel{id, 1, true, QStringLiteral("accepted")}));
    // The last command recorded must be the reset itself, so no other command may follow it.
    const auto commands = rig.receivedCommands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().command, mavlink::MavCmd::PREFLIGHT_STORAGE);
}

// The returned text becomes the suffix of each test's name, so it has to differ between the
// autopilots.
INSTANTIATE_TEST_SUITE_P(Autopilots, CalibrationEndToEnd,
                         ::testing::Values(Autopilot::px4, Autopilot::ardupilot),
                         [](const auto& info) { return std::string(sim::to_string(info.param)); });

}  // namespace
}  // namespace kestrix::e2e
