/*
 * Drives the calibration bloc against a fake repository and a fake clock, and checks how its state
 * follows one run from start to end. Commands go in as events, while the vehicle's side comes in
 * through the repository's updates and texts streams. Updates are matched by request id: a bloc's
 * first run here gets 41, the second 42, the third 43. Both kinds of input are pumped before the
 * state is read, whereas a clock advance shows at once.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <coroutine>
#include <utility>

#include "core/fake_clock.h"
#include "fake_sensor_calibration.h"
#include "vehicle_setup/sensors/sensor_calibration_bloc.h"

namespace kestrix {
namespace {

using test::FakeCalibrationRepository;

// Several rounds, because handling one event may queue the next.
void pump() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// The type is accel even when a test uses the update for a run of another type, because the bloc
// picks its updates by id. Without a text the update carries no message.
CalibrationProgress update(std::uint64_t id, CalibrationPhase phase, std::optional<QString> text = {}) {
    CalibrationProgress p;
    p.requestId = id;
    p.type = CalibrationType::accel;
    p.phase = phase;
    if (text) p.message = CalibrationMessage{*text, 6};
    return p;
}

struct Fixture {
    FakeClock clock;
    std::shared_ptr<FakeCalibrationRepository> repo = std::make_shared<FakeCalibrationRepository>();
    // Declared last, so the clock and the repository exist before the bloc, and the clock outlives
    // it.
    std::unique_ptr<SensorCalibrationBloc> bloc =
        std::make_unique<SensorCalibrationBloc>(repo, VehicleTarget{1, 1, AutopilotKind::arduPilot, {}}, clock);
    Fixture() {
        // The watch has to be running before a test adds updates, or they would not reach the
        // bloc.
        bloc->add(SensorCalibrationWatchStarted{});
        pump();
    }
    void add(SensorCalibrationEvent e) {
        bloc->add(std::move(e));
        pump();
    }
};

TEST(SensorCalibrationBloc, FollowsItsOwnRequestOnlyAndKeeps200Messages) {
    Fixture f;
    // 41 is the id the next start will get, yet the update is ignored because no run is open.
    f.repo->updates.add(update(41, CalibrationPhase::running, "stray"));  // nothing started
    pump();
    EXPECT_FALSE(f.bloc->state().progress);

    f.add(SensorCalibrationStartRequested{CalibrationType::accel});
    ASSERT_TRUE(f.bloc->state().progress);
    EXPECT_EQ(f.bloc->state().progress->phase, CalibrationPhase::starting);
    f.add(SensorCalibrationStartRequested{CalibrationType::gyro});  // one at a time
    EXPECT_EQ(f.repo->starts.size(), 1u);

    // A failure under a foreign id must not end this run, so the phase stays at starting.
    f.repo->updates.add(update(99, CalibrationPhase::failed, "another program"));
    pump();
    EXPECT_EQ(f.bloc->state().progress->phase, CalibrationPhase::starting);
    // 201 messages, "0" to "200", go into a list that keeps 200, so the oldest falls out and "1"
    // is at the front.
    for (int i = 0; i < 201; ++i) f.repo->updates.add(update(41, CalibrationPhase::running, QString::number(i)));
    pump();
    ASSERT_EQ(f.bloc->state().messages.size(), 200u);
    EXPECT_EQ(f.bloc->state().messages.front().text, "1");
    EXPECT_EQ(f.bloc->state().messages.back().text, "200");

    f.add(SensorCalibrationDismissed{});  // ignored while running
    EXPECT_TRUE(f.bloc->state().progress);
    f.repo->updates.add(update(41, CalibrationPhase::succeeded, "done"));
    f.repo->updates.add(update(41, CalibrationPhase::failed));  // after the final one
    pump();
    EXPECT_EQ(f.bloc->state().progress->phase, CalibrationPhase::succeeded);
    EXPECT_EQ(f.bloc->state().messages.size(), 200u);
    // With the run over, the dismissal clears the progress and the messages together.
    f.add(SensorCalibrationDismissed{});
    EXPECT_FALSE(f.bloc->state().progress);
    EXPECT_TRUE(f.bloc->state().messages.empty());
}

TEST(SensorCalibrationBloc, FailedStartCancelTwiceAndCloseCancelsOnce) {
    Fixture f;
    f.repo->startFailure = Failure::unknownNative("busy");
    f.add(SensorCalibrationStartRequested{CalibrationType::accelSimple});
    // A failed start is remembered by its type and opens no run; the next start that goes through
    // clears it.
    EXPECT_EQ(f.bloc->state().failedStart, CalibrationType::accelSimple);
    EXPECT_FALSE(f.bloc->state().progress);

    f.repo->startFailure.reset();
    f.add(SensorCalibrationStartRequested{CalibrationType::accel});
    EXPECT_FALSE(f.bloc->state().failedStart);
    f.repo->cancelFailure = Failure::unknownNative("no");
    f.add(SensorCalibrationCancelRequested{});
    EXPECT_FALSE(f.bloc->state().cancelRequested);  // may try again
    EXPECT_TRUE(f.bloc->state().actionFailure);
    f.repo->cancelFailure.reset();
    f.add(SensorCalibrationCancelRequested{});
    f.add(SensorCalibrationCancelRequested{});
    EXPECT_TRUE(f.bloc->state().cancelRequested);
    // Three cancel requests leave the count at 2: the failed one may be repeated, but once
    // cancelRequested is set a further one sends nothing.
    EXPECT_EQ(f.repo->cancels, 2);
    f.bloc->close();
    EXPECT_EQ(f.repo->cancels, 2);  // a cancel is already out

    Fixture g;
    g.add(SensorCalibrationStartRequested{CalibrationType::compass});
    // Closing during a run that has no cancel out yet sends one.
    g.bloc->close();
    EXPECT_EQ(g.repo->cancels, 1);
}

TEST(SensorCalibrationBloc, ARunEndsHereWhenTheVehicleIsLostOrACancelGoesUnanswered) {
    Fixture f;
    f.add(SensorCalibrationVehicleLost{});  // nothing runs: nothing changes
    EXPECT_FALSE(f.bloc->state().progress);
    f.add(SensorCalibrationStartRequested{CalibrationType::accel});
    f.repo->updates.add(update(41, CalibrationPhase::waitingForSide));
    pump();
    f.add(SensorCalibrationVehicleLost{});
    ASSERT_TRUE(f.bloc->state().progress);
    EXPECT_EQ(f.bloc->state().progress->phase, CalibrationPhase::failed);
    EXPECT_EQ(f.bloc->state().progress->failureReason, CalibrationFailureReason::linkLost);
    EXPECT_EQ(f.repo->cancels, 1);  // the core lets go of it too
    f.repo->updates.add(update(41, CalibrationPhase::succeeded));  // a late word changes nothing
    pump();
    EXPECT_EQ(f.bloc->state().progress->phase, CalibrationPhase::failed);

    // A cancel the core never confirms ends the run after the wait, not before.
    f.add(SensorCalibrationStartRequested{CalibrationType::compass});
    f.add(SensorCalibrationCancelRequested{});
    // One millisecond short of the wait the run is still open; the next one ends it, so reaching
    // the limit counts as expired. No pump() is needed, as the state has changed by the time
    // advance() returns.
    f.clock.advance(SensorCalibrationBloc::kCancelAnswerWait - std::chrono::milliseconds(1));
    EXPECT_TRUE(f.bloc->state().isRunning());
    f.clock.advance(std::chrono::milliseconds(1));
    ASSERT_FALSE(f.bloc->state().isRunning());
    EXPECT_EQ(f.bloc->state().progress->phase, CalibrationPhase::cancelled);
    // This was the bloc's second start, hence 42; a run that is ended here keeps its own id.
    EXPECT_EQ(f.bloc->state().progress->requestId, 42u);

    // A cancel that is confirmed in time leaves the core's word standing.
    f.add(SensorCalibrationStartRequested{CalibrationType::gyro});
    f.add(SensorCalibrationCancelRequested{});
    // 43 is the third run. Its failure arrives before the wait is over, so the later advance to
    // the limit must not turn it into cancelled.
    CalibrationProgress failed = update(43, CalibrationPhase::failed);
    failed.failureReason = CalibrationFailureReason::autopilot;
    f.repo->updates.add(failed);
    pump();
    f.clock.advance(SensorCalibrationBloc::kCancelAnswerWait);
    EXPECT_EQ(f.bloc->state().progress->failureReason, CalibrationFailureReason::autopilot);
    // Neither the expired wait nor the answered one leaves a timer behind.
    EXPECT_EQ(f.clock.pendingTimers(), 0);
}

TEST(SensorCalibrationBloc, ACancelTheVehicleRefusedKeepsTheRunOpenUntilTheVehicleEndsIt) {
    Fixture f;
    f.add(SensorCalibrationStartRequested{CalibrationType::accel});
    f.repo->updates.add(update(41, CalibrationPhase::waitingForSide));
    pump();
    f.add(SensorCalibrationCancelRequested{});
    // A refusal comes as an ordinary update: the phase stays waitingForSide and only the reason
    // says cancelRefused. It counts as an answer, so the wait no longer ends the run, and even
    // twice its length changes nothing.
    CalibrationProgress refused = update(41, CalibrationPhase::waitingForSide);
    refused.failureReason = CalibrationFailureReason::cancelRefused;
    f.repo->updates.add(refused);
    pump();
    f.clock.advance(SensorCalibrationBloc::kCancelAnswerWait * 2);
    ASSERT_TRUE(f.bloc->state().isRunning()) << "a refused cancel was reported as done";
    EXPECT_EQ(f.bloc->state().progress->failureReason, CalibrationFailureReason::cancelRefused);
    EXPECT_TRUE(f.bloc->state().cancelRequested);
    // The restart ends it; the core says so.
    f.repo->updates.add(update(41, CalibrationPhase::cancelled));
    pump();
    EXPECT_EQ(f.bloc->state().progress->phase, CalibrationPhase::cancelled);
}

TEST(SensorCalibrationBloc, KeepsTheVehiclesWordThatItWantsARestartUntilThePageRestartsIt) {
    Fixture f;
    // An ordinary text sets no notice. The one that asks for a reboot is kept as a whole message,
    // not just as a flag.
    f.repo->texts.add(CalibrationMessage{QStringLiteral("Mission: 1 Takeoff"), 6});
    pump();
    EXPECT_FALSE(f.bloc->state().rebootNotice);
    const CalibrationMessage said{QStringLiteral("Arm: Compass calibrated requires reboot"), 2};
    f.repo->texts.add(said);
    pump();
    EXPECT_EQ(f.bloc->state().rebootNotice, said);
    // Asking for the restart is what clears the notice.
    f.add(SensorCalibrationRebootRequested{});
    EXPECT_FALSE(f.bloc->state().rebootNotice);
}

TEST(SensorCalibrationBloc, FactoryResetWaitsForItsAnswerAndIsRefusedDuringACalibration) {
    Fixture f;
    // The fake holds its answer back until answerReset(), which keeps the state at sending while a
    // second request is tried.
    f.add(SensorFactoryResetRequested{});
    EXPECT_EQ(f.bloc->state().factoryReset, FactoryResetStatus::sending);
    f.add(SensorFactoryResetRequested{});  // dropped while awaited
    EXPECT_EQ(f.repo->resets, 1);
    f.repo->resetOutcome = std::unexpected(Failure::unknownNative("factory reset denied"));
    f.repo->answerReset();
    pump();
    EXPECT_EQ(f.bloc->state().factoryReset, FactoryResetStatus::failed);
    EXPECT_EQ(f.bloc->state().factoryResetFailure->message, "factory reset denied");

    f.add(SensorCalibrationStartRequested{CalibrationType::gyro});
    // The count stays at 1: a reset is dropped while a calibration runs.
    f.add(SensorFactoryResetRequested{});
    EXPECT_EQ(f.repo->resets, 1);
}

}  // namespace
}  // namespace kestrix
