/*
 * Tests the PID tuning cubit from raw telemetry records to chart samples, together with the
 * helpers it relies on. Records enter through the fake data source, pass through the real
 * repository implementation, and are filtered, converted to degrees and placed on a time axis that
 * starts at the first sample. Beside this run the requests the cubit sends out: stream selections,
 * recorded by the source, and flight mode changes, recorded by the fake telemetry. Delivery is
 * synchronous, so state is read straight after send(); mode answers can be delayed through the
 * shared fake clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>

#include "core/fake_clock.h"
#include "fake_tuning_telemetry_data_source.h"
#include "telemetry/fake_telemetry_repository.h"
#include "tuning/pid/pid_tuning_cubit.h"
#include "tuning/chart/tuning_chart_point.h"
#include "tuning/telemetry/tuning_samples.h"
#include "vehicle_setup/tuning_config/tuning_tables.h"
#include "tuning/telemetry/tuning_telemetry_repository_impl.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using Selection = testing::FakeTuningTelemetryDataSource::Selection;

constexpr int kLink = 1;
constexpr int kSystem = 1;

// The names are in mixed case while the cubit reports its requests as HOLD, so modes have to be
// matched without regard to case.
VehicleTarget vehicle(QList<FlightModeChoice> modes = {{QStringLiteral("Stabilized"), 7},
                                                       {QStringLiteral("Hold"), 4}}) {
    VehicleTarget target;
    target.linkId = kLink;
    target.systemId = kSystem;
    target.availableModes = std::move(modes);
    return target;
}

ControllerStateModel attitude(std::int64_t timeUs, double rollRate, std::optional<double> setpoint = {},
                              int linkId = kLink) {
    ControllerStateModel model;
    model.linkId = linkId;
    model.systemId = kSystem;
    model.timeUs = timeUs;
    model.group = ControllerGroup::attitude;
    // Index 3 is the roll rate in radians per second; the angles come before it. Without a
    // setpoint argument the setpoint stays empty, which is different from a setpoint of 0.
    model.attitude[3] = rollRate;
    model.attitudeSetpoint[3] = setpoint;
    return model;
}

class PidTuningCubitTest : public ::testing::Test {
  protected:
    std::unique_ptr<PidTuningCubit> make(VehicleTarget target = vehicle(), bool withModes = true) {
        auto cubit = std::make_unique<PidTuningCubit>(repository, std::move(target),
                                                      withModes ? setFlightMode : nullptr);
        // Started here, so by the time a test gets the cubit, the first stream selection has been
        // made and records are being received.
        cubit->start();
        return cubit;
    }
    void send(const ControllerStateModel& record) { source->statesController.add(record); }

    FakeClock clock;
    std::shared_ptr<testing::FakeTuningTelemetryDataSource> source =
        std::make_shared<testing::FakeTuningTelemetryDataSource>();
    std::shared_ptr<TuningTelemetryRepository> repository =
        std::make_shared<TuningTelemetryRepositoryImpl>([this] { return source; });
    // Shares the fixture's clock, so a mode answer with latency arrives when the test advances
    // time.
    std::shared_ptr<test::FakeTelemetryRepository> telemetry = std::make_shared<test::FakeTelemetryRepository>(clock);
    std::shared_ptr<SetFlightMode> setFlightMode = std::make_shared<SetFlightMode>(telemetry);
};

TEST_F(PidTuningCubitTest, RecordsBecomeSamplesInDegreesAndForeignLinksAreDropped) {
    auto cubit = make();
    EXPECT_EQ(source->selections, (std::vector<Selection>{{kLink, ControllerStream::attitude, kSystem}}));
    // The first accepted record becomes time zero: 5.0 s maps to 0.0 and the record at 5.5 s to
    // 0.5. Radians become degrees, π to 180.
    send(attitude(5'000'000, std::numbers::pi, std::numbers::pi / 2));
    send(attitude(5'100'000, 1.0, {}, /*linkId=*/2));  // same system id on another link
    ControllerStateModel setpointOnly = attitude(5'200'000, 0.0);
    // A record of the setpoint group carries no measured response, so it adds no sample.
    setpointOnly.group = ControllerGroup::attitudeSetpoint;
    send(setpointOnly);
    send(attitude(5'500'000, 0.0));
    const TuningSamples& samples = cubit->state().samples;
    ASSERT_EQ(samples.size(), 2);
    EXPECT_DOUBLE_EQ(samples[0].time, 0.0);
    EXPECT_DOUBLE_EQ(samples[0].response, 180.0);
    EXPECT_DOUBLE_EQ(*samples[0].setpoint, 90.0);
    EXPECT_DOUBLE_EQ(samples[1].time, 0.5);
    EXPECT_FALSE(samples[1].setpoint.has_value());
}

TEST_F(PidTuningCubitTest, AVehicleThatRestartsStartsAFreshChart) {
    auto cubit = make();
    send(attitude(50'000'000, 0.1));
    send(attitude(51'000'000, 0.2));
    ASSERT_EQ(cubit->state().samples.size(), 2);
    // The vehicle rebooted: its clock starts again near zero.
    send(attitude(300'000, 0.3));
    send(attitude(800'000, 0.4));
    const TuningSamples& samples = cubit->state().samples;
    ASSERT_EQ(samples.size(), 2);
    EXPECT_DOUBLE_EQ(samples[0].time, 0.0);
    EXPECT_DOUBLE_EQ(samples[1].time, 0.5);
}

TEST(TuningChartPointTest, ConvertsEachControllerAndAxis) {
    ControllerState record;
    // Angles come first and rates after them, each as roll, pitch, yaw. Different numbers per slot
    // make a wrong index visible.
    record.attitude = {0.1, 0.2, -std::numbers::pi / 2, 0.4, 0.5, 0.6};
    record.attitudeSetpoint = {std::nullopt, 0.2, 3 * std::numbers::pi, 0, 0, 0};
    record.localPosition = {1, 2, 3, 4, 5, 6};
    record.localSetpoint = {1, 20, 30, 40, 50, 60};
    auto yaw = tuningChartPoint(record, TuningController::attitude, TuningAxis::yaw);
    ASSERT_TRUE(yaw);
    // Yaw is wrapped to 0 to 360 degrees: -90 becomes 270, and a setpoint of 3π, 540 degrees,
    // becomes 180.
    EXPECT_NEAR(yaw->response, 270.0, 1e-9);
    EXPECT_NEAR(*yaw->setpoint, 180.0, 1e-9);
    auto roll = tuningChartPoint(record, TuningController::attitude, TuningAxis::roll);
    EXPECT_FALSE(roll->setpoint.has_value());
    EXPECT_NEAR(tuningChartPoint(record, TuningController::rate, TuningAxis::pitch)->response, 0.5 * 180 / std::numbers::pi,
                1e-9);
    // Velocities fill the second half of the local arrays, so horizontal velocity reads index 4.
    // Position reads the first half, and its vertical axis is index 2.
    EXPECT_EQ(tuningChartPoint(record, TuningController::velocity, TuningAxis::horizontal),
              (TuningChartPoint{5, 50}));
    EXPECT_EQ(tuningChartPoint(record, TuningController::position, TuningAxis::vertical), (TuningChartPoint{3, 30}));
    EXPECT_FALSE(tuningChartPoint(record, TuningController::rate, TuningAxis::horizontal));
    // A missing measurement gives no point even though its setpoint is there, while a missing
    // setpoint, as for roll above, still gives one.
    record.localPosition[4].reset();
    EXPECT_FALSE(tuningChartPoint(record, TuningController::velocity, TuningAxis::horizontal));
}

TEST_F(PidTuningCubitTest, KeepsExactlyOneHundredEightySecondsOfHistory) {
    auto cubit = make();
    send(attitude(0, 0.1));          // will be 180.5 s old
    send(attitude(500'000, 0.2));    // will be exactly 180 s old
    send(attitude(180'500'000, 0.3));
    const TuningSamples& samples = cubit->state().samples;
    // The limit is inclusive: at 180.5 s the sample from 0.5 s is exactly 180 s old and stays, and
    // the one from 0 goes. Remaining samples keep their times; the axis does not shift back to
    // zero.
    ASSERT_EQ(samples.size(), 2);
    EXPECT_DOUBLE_EQ(samples[0].time, 0.5);
    EXPECT_DOUBLE_EQ(samples[1].time, 180.5);
}

TEST(TuningSampleWindowTest, SnapshotsStayUnchangedWhileTheWindowSlidesOn) {
    // Steps that are exact in binary keep the age comparison at the window's edge free of rounding
    // error.
    TuningSampleWindow window(625);  // 2500 steps of 0.25 s, exact in binary
    std::vector<TuningSamples> snapshots;
    for (int i = 0; i < 20'000; ++i) {
        window.append({i * 0.25, static_cast<double>(i), std::nullopt});
        // 997 does not divide the 2500-step window, so snapshots are taken at varying positions
        // within it.
        if (i % 997 == 0) snapshots.push_back(window.snapshot());
    }
    for (std::size_t k = 0; k < snapshots.size(); ++k) {
        // Snapshot k was taken at i = k × 997. For k = 3 the last response is 2991 and the first
        // 2991 - 2500 = 491; early snapshots start at 0 because the window is not yet full.
        const int last = static_cast<int>(k) * 997;
        const TuningSamples& s = snapshots[k];
        ASSERT_EQ(s.last().response, last) << k;
        EXPECT_EQ(s[0].response, std::max(0, last - 2500)) << k;  // both ends of the window kept
        for (qsizetype i = 1; i < s.size(); ++i) ASSERT_EQ(s[i].response, s[i - 1].response + 1);
    }
    const TuningSamples now = window.snapshot();
    // 2500 steps with both ends kept make 2501 samples. By the same count, the last second holds
    // five samples at 0.25 s spacing.
    EXPECT_EQ(now.size(), 2501);
    EXPECT_EQ(now.since(now.last().time - 1).size(), 5);
    EXPECT_EQ(now, window.snapshot());
    EXPECT_NE(now, snapshots.back());
}

TEST_F(PidTuningCubitTest, PausedChartKeepsItsSamplesAndResumingAsksForTheStreamAgain) {
    auto cubit = make();
    send(attitude(0, 0.1));
    cubit->toggleRunning();
    // A record that arrives while paused is discarded, not saved up for later.
    send(attitude(100'000, 0.2));
    EXPECT_FALSE(cubit->state().running);
    EXPECT_EQ(cubit->state().samples.size(), 1);
    cubit->toggleRunning();
    // Pausing selects nothing; resuming sends the selection again, which gives the user a way to
    // repeat a request the vehicle missed.
    EXPECT_EQ(source->selections.size(), 2U);
    EXPECT_EQ(source->selections.back().stream, ControllerStream::attitude);
    EXPECT_TRUE(telemetry->modeChanges.empty());
}

TEST_F(PidTuningCubitTest, AutomaticModeSwitchOnRateButNotOnVelocity) {
    auto cubit = make();
    cubit->setAutoModeSwitch(true);
    EXPECT_FALSE(cubit->state().running);  // switching it on stops the chart
    // Starting the chart asks for Stabilized and stopping it asks for Hold. Turning the option on
    // stopped the chart without a mode request, so this is the first.
    cubit->toggleRunning();
    ASSERT_EQ(telemetry->modeChanges.size(), 1U);
    EXPECT_EQ(telemetry->modeChanges[0].mode.name, QStringLiteral("Stabilized"));
    EXPECT_EQ(cubit->state().modeStatus, TuningModeStatus::sent);
    // Queued before the stop, so the Hold request is the one that fails. The request is still
    // recorded, and the state keeps its name and failure for display.
    telemetry->sendResults.push_back(fail(Failure::link(QStringLiteral("no route"))));
    cubit->toggleRunning();
    ASSERT_EQ(telemetry->modeChanges.size(), 2U);
    EXPECT_EQ(telemetry->modeChanges[1].mode.customMode, 4);
    EXPECT_EQ(cubit->state().modeStatus, TuningModeStatus::failed);
    EXPECT_EQ(cubit->state().requestedMode, QStringLiteral("HOLD"));
    EXPECT_TRUE(cubit->state().modeFailure.has_value());

    cubit->selectController(TuningController::velocity);
    // The chart was stopped, so this starts it; with the velocity controller a start must not
    // change the flight mode.
    cubit->toggleRunning();
    EXPECT_EQ(telemetry->modeChanges.size(), 2U);
}

TEST_F(PidTuningCubitTest, MissingHoldModeIsUnavailableAndLaterAnswersLoseToNewerRequests) {
    auto cubit = make(vehicle({{QStringLiteral("Stabilized"), 7}}));
    cubit->setAutoModeSwitch(true);
    telemetry->latency = 1s;
    cubit->toggleRunning();  // STABILIZED, answered in 1 s
    EXPECT_EQ(cubit->state().modeStatus, TuningModeStatus::sending);
    // With no Hold mode to send, the state becomes unavailable at once and nothing goes out. The
    // first request is still waiting for its answer.
    cubit->toggleRunning();  // HOLD: none among the vehicle's modes
    EXPECT_EQ(telemetry->modeChanges.size(), 1U);
    EXPECT_EQ(cubit->state().modeStatus, TuningModeStatus::unavailable);
    EXPECT_EQ(cubit->state().requestedMode, QStringLiteral("HOLD"));
    // The answer to the older Stabilized request arrives now and is ignored, or it would overwrite
    // the newer result.
    clock.advance(1s);
    EXPECT_EQ(cubit->state().modeStatus, TuningModeStatus::unavailable);

    cubit->toggleRunning();
    cubit->close();
    clock.advance(1s);  // the answer after close is dropped
    EXPECT_EQ(cubit->state().modeStatus, TuningModeStatus::sending);
}

TEST_F(PidTuningCubitTest, AxisAndControllerChangesResetTheChartAndSelectStreamsOnlyWhenNeeded) {
    auto cubit = make();
    send(attitude(0, 0.1));
    cubit->selectAxis(TuningAxis::horizontal);  // not an axis of the rate controller
    // An axis the controller does not have is ignored, and the sample already drawn survives.
    EXPECT_EQ(cubit->state().samples.size(), 1);
    cubit->selectAxis(TuningAxis::pitch);
    EXPECT_EQ(cubit->state().axis(), TuningAxis::pitch);
    EXPECT_TRUE(cubit->state().samples.isEmpty());
    cubit->selectController(TuningController::attitude);
    // Rate and attitude are charted from one stream, so switching between them sends nothing to
    // the vehicle.
    EXPECT_EQ(source->selections.size(), 1U);  // same attitude stream
    EXPECT_EQ(cubit->state().axis(), TuningAxis::roll);
    cubit->selectController(TuningController::rate);
    EXPECT_EQ(cubit->state().axis(), TuningAxis::pitch);  // remembered per controller
    cubit->selectController(TuningController::position);
    EXPECT_EQ(source->selections.back().stream, ControllerStream::position);
    send(attitude(3'000'000, 0.3));  // not the position group
    ControllerStateModel position = attitude(3'000'000, 0);
    position.group = ControllerGroup::localPosition;
    position.localPosition[1] = 2.5;
    send(position);
    ASSERT_EQ(cubit->state().samples.size(), 1);
    // The position record is stamped 3.0 s but lands at 0.0. The attitude record sent before it
    // was ignored and did not set the start of the axis.
    EXPECT_DOUBLE_EQ(cubit->state().samples[0].time, 0.0);  // time axis restarted
    cubit->close();
    // Closing hands the vehicle back its default rate. That is the third selection, after attitude
    // and position.
    EXPECT_EQ(source->selections.back().stream, ControllerStream::defaultRate);
    EXPECT_EQ(source->selections.size(), 3U);
}

TEST_F(PidTuningCubitTest, FailuresAreHeldAndClearedByTheNextSuccess) {
    source->unsupported = true;
    auto cubit = make();
    // Two failures are tracked separately: the feed, from listening for records, and the stream,
    // from asking the vehicle to send them.
    EXPECT_EQ(cubit->state().feedFailure->kind, FailureKind::Unsupported);
    EXPECT_EQ(cubit->state().streamFailure->kind, FailureKind::Unsupported);
    cubit->close();
    EXPECT_TRUE(source->selections.empty());  // nothing was ever selected: closing sends nothing

    source->unsupported = false;
    auto second = make();
    EXPECT_FALSE(second->state().streamFailure.has_value());
    source->statesController.addError(std::make_exception_ptr(std::runtime_error("link lost")));
    ASSERT_TRUE(second->state().feedFailure.has_value());
    // A record that gets through proves the feed works again, so its failure is cleared without a
    // restart.
    send(attitude(0, 0.1));
    EXPECT_FALSE(second->state().feedFailure.has_value());
}

TEST_F(PidTuningCubitTest, ClipboardIsLaidOverAndNeverEmptied) {
    auto cubit = make();
    cubit->saveClipboard({{QStringLiteral("MC_ROLLRATE_P"), 0.15}, {QStringLiteral("MC_ROLLRATE_I"), 0.2}});
    cubit->saveClipboard({{QStringLiteral("MC_ROLLRATE_P"), 0.18}});
    cubit->saveClipboard({});
    EXPECT_EQ(cubit->state().clipboard, (QMap<QString, double>{{QStringLiteral("MC_ROLLRATE_I"), 0.2},
                                                                {QStringLiteral("MC_ROLLRATE_P"), 0.18}}));
}

TEST_F(PidTuningCubitTest, ArduCopterTableStartsOnItsFirstController) {
    // Built directly because make() has no parameter for the table. It is not started: the
    // controller is already chosen on construction.
    PidTuningCubit cubit(repository, vehicle(), nullptr, arduCopterTuningSpecs());
    EXPECT_EQ(cubit.state().controller, arduCopterTuningSpecs().first().controller);
    EXPECT_EQ(cubit.state().controllerSpec(), arduCopterTuningSpecs().first());
}

}  // namespace
}  // namespace kestrix
