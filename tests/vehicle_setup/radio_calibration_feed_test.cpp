/*
 * Drives radio calibration runs through the feed that links a telemetry stream, the calibration
 * cubit and the setup bloc. Channel values enter by the stream and move the run's step, while the
 * run itself shows in the setup bloc as the `calibrating` lock and, when it completes, as pending
 * edits. The bloc and the cubit have to exist before the feed, which is built on both. The tests
 * take one run to its end, lose the vehicle in the middle of another, and cancel a third while the
 * vehicle gives no answer.
 */
#include <gtest/gtest.h>

#include "../telemetry/fake_telemetry_repository.h"
#include "core/fake_clock.h"
#include "fake_vehicle_parameters.h"
#include "radio_fakes.h"
#include "telemetry/telemetry_bloc.h"
#include "vehicle_setup/radio/radio_calibration_feed.h"

namespace kestrix {
namespace {

using test::pump;

using test::NoSettings;
using test::QuietMaintenance;

// Both counts equal the number of values, 24 from px4Radio(), to match the complete status.
ParameterSet px4RadioSet() {
    const ParameterValues values = test::px4Radio();
    return ParameterSet(values, {}, values.size(), values.size(), ParameterSyncStatus::complete);
}

class RadioCalibrationFeedTest : public ::testing::Test {
  protected:
    // The bloc is started and pumped before the snapshot is added, so it can be listening when the
    // parameters arrive. The cubit and the feed come last, both for system 3.
    void SetUp() override {
        repo = std::make_shared<test::FakeVehicleParameters>();
        const VehicleTarget target{1, 3, AutopilotKind::px4, {}};
        setup = std::make_unique<VehicleConfigBloc>(target, false, std::make_shared<SyncVehicleParameters>(repo),
                                                    std::make_shared<GetVehicleIdentity>(repo),
                                                    std::make_shared<WriteVehicleParameter>(repo));
        setup->add(VehicleConfigStarted{});
        pump();
        repo->snapshots.add(px4RadioSet());
        pump();
        calibration = std::make_unique<RadioCalibrationCubit>(maintenance, std::make_shared<NoSettings>(), target);
        feed = std::make_unique<RadioCalibrationFeed>(3, telemetry.stream(), *calibration, *setup);
    }
    // One telemetry entry for `system` with the channels; each entry gets a new stamp.
    void send(const RcSample& channels, std::int64_t stamp, int system = 3) {
        DroneStatus status;
        status.systemId = system;
        status.timestamp = stamp;
        status.rc.channels = channels;
        TelemetryState state;
        // The map holds this one system, so an entry sent for system 9 is a state without vehicle
        // 3.
        state.vehicles = SharedMap<int, DroneStatus>({{system, status}});
        telemetry.add(state);
    }
    // Sends the same sticks twice, one second apart by their stamps, so they count as standing
    // still without any real waiting. `channel` starts at 1. `values` is changed in place, so a
    // stick stays where the last call left it while the next one moves.
    void hold(RcSample& values, int channel, int value) {
        values[channel - 1] = value;
        send(values, now += 10'000);
        send(values, now += 1'000'000);
    }

    std::shared_ptr<test::FakeVehicleParameters> repo;
    std::shared_ptr<QuietMaintenance> maintenance = std::make_shared<QuietMaintenance>();
    std::unique_ptr<VehicleConfigBloc> setup;
    std::unique_ptr<RadioCalibrationCubit> calibration;
    // Sync delivery runs the listeners inside add(), which is why a test can check the step
    // straight after send() without a pump().
    StreamController<TelemetryState> telemetry{StreamOptions{.broadcast = true, .sync = true}};
    // Declared after the bloc, the cubit and the stream it is built on, so it is destroyed before
    // them.
    std::unique_ptr<RadioCalibrationFeed> feed;
    std::int64_t now = 0;
};

TEST_F(RadioCalibrationFeedTest, ARunLocksEditingAndEndsAsPendingEditsWithNothingWritten) {
    RcSample values = {1500, 1500, 1000, 1500, 1500};
    calibration->start(values);
    pump();
    EXPECT_TRUE(setup->state().calibrating);
    EXPECT_FALSE(setup->state().canEdit());
    calibration->next();
    send(values, now);
    // Another vehicle's sticks never reach the run.
    RcSample other = values;
    // Index 2 is channel 3, the throttle. Held high for a second it would finish throttleUp if it
    // came from system 3, as 1950 does in the loop below.
    other[2] = 2000;
    send(other, now += 10'000, 9);
    send(other, now += 1'000'000, 9);
    EXPECT_EQ(calibration->state().step, RcCalStep::throttleUp);
    // Pairs of channel and held value, in the order the steps ask for them. {4, 1500} and {1,
    // 1500} only put a stick back in the middle; {2, 1510} answers the step that asks for pitch to
    // be centred.
    for (auto [c, v] : std::vector<std::pair<int, int>>{{3, 1950}, {3, 1050}, {4, 1980}, {4, 1020}, {4, 1500},
                                                        {1, 1990}, {1, 1010}, {1, 1500}, {2, 1960}, {2, 1040},
                                                        {2, 1510}}) {
        hold(values, c, v);
    }
    ASSERT_EQ(calibration->state().step, RcCalStep::switches);
    // The switches step has no stick position to wait for, so it ends by next().
    calibration->next();
    pump();
    EXPECT_FALSE(setup->state().calibrating);
    QStringList names;
    for (const auto& [name, value] : setup->state().pending) names << name;
    // Only values that differ from the stored ones become edits. The stored trims are 1500, and
    // RC2_TRIM stays out even though pitch came back to 1510. Channel 5 never moved and adds
    // nothing.
    EXPECT_EQ(names, QStringList({"RC1_MIN", "RC1_MAX", "RC2_MIN", "RC2_MAX", "RC3_MIN", "RC3_MAX", "RC3_TRIM",
                                  "RC4_MIN", "RC4_MAX"}));
    // The throttle's trim is its low end, the 1050 held in the run, not a middle value.
    EXPECT_EQ(setup->state().pending.value("RC3_TRIM"), 1050);
    EXPECT_TRUE(repo->writes.empty());  // nothing goes out before the operator slides
    EXPECT_EQ(maintenance->flags, (std::vector<bool>{true, false}));

    // Dismissing the finished run adds nothing.
    calibration->dismiss();
    pump();
    EXPECT_EQ(setup->state().pending.size(), 9);
}

// A vehicle that goes silent mid-run: the application's vehicle table marks it offline after
// 6 s, and the run ends there instead of holding the page for good.
TEST_F(RadioCalibrationFeedTest, ARunEndsWhenTheVehicleGoesOffline) {
    using namespace std::chrono_literals;
    FakeClock clock;
    auto vehicles = std::make_shared<test::FakeTelemetryRepository>(clock);
    // A real telemetry table on the fake clock replaces the hand-fed stream, so the offline mark
    // comes from the table's own timing.
    TelemetryBloc table(std::make_shared<GetTelemetryStream>(vehicles), std::make_shared<GetFlightModeStream>(vehicles),
                        std::make_shared<SetFlightMode>(vehicles), std::make_shared<SendMissionRun>(vehicles),
                        std::make_shared<GetMissionRunAckStream>(vehicles), clock);
    table.add(TelemetrySubscriptionRequested{});
    pump();
    feed = std::make_unique<RadioCalibrationFeed>(3, table.stream(), *calibration, *setup);
    DroneStatus status;
    status.systemId = 3;
    status.linkId = 1;
    status.timestamp = 1;
    status.rc.channels = {1500, 1500, 1000, 1500};
    vehicles->telemetry.add(status);
    pump();
    calibration->start(status.rc.channels);
    calibration->next();
    pump();
    ASSERT_EQ(calibration->state().step, RcCalStep::throttleUp);
    ASSERT_TRUE(setup->state().calibrating);

    // Five steps of one second stay below the 6 s limit. Pumping after each step lets the table
    // react to every tick.
    for (int s = 0; s < 5; ++s) {
        clock.advance(1000ms);
        pump();
    }
    EXPECT_EQ(calibration->state().step, RcCalStep::throttleUp);  // stale is not gone yet
    // Two more steps bring the silence to 7 s, past the limit.
    for (int s = 0; s < 2; ++s) {
        clock.advance(1000ms);
        pump();
    }
    EXPECT_EQ(table.state().freshnessOf(3), VehicleFreshness::offline);
    EXPECT_EQ(calibration->state().step, RcCalStep::failed);
    EXPECT_EQ(calibration->state().message, QStringLiteral("載具已離線，校正已停止"));
    EXPECT_FALSE(setup->state().calibrating);
    EXPECT_EQ(maintenance->flags, (std::vector<bool>{true, false}));
    // A run that fails leaves no partial results behind.
    EXPECT_TRUE(setup->state().pending.isEmpty());
    // `feed` is a fixture member and outlives this local table, so the table is closed before it
    // goes out of scope.
    table.close();
}

// Cancel ends the run locally at once: the page is free even when the vehicle never answers
// the end of the calibration.
TEST_F(RadioCalibrationFeedTest, CancelFreesThePageWithoutWaitingForTheVehicle) {
    using namespace std::chrono_literals;
    class SilentMaintenance final : public VehicleMaintenanceRepository {
      public:
        explicit SilentMaintenance(FakeClock& clock) : _clock(clock) {}
        QCoro::Task<Result<void>> reboot(VehicleTarget) override { co_return Result<void>{}; }
        QCoro::Task<Result<void>> resetParametersToDefaults(VehicleTarget) override { co_return Result<void>{}; }
        QCoro::Task<Result<void>> setRcCalibrating(VehicleTarget, bool on) override {
            // Recorded before the wait, so the flags show what was sent even though no answer
            // comes.
            flags.push_back(on);
            co_await _clock.sleep(std::chrono::hours(1));  // no answer within any wait
            co_return Result<void>{};
        }
        std::vector<bool> flags;

      private:
        FakeClock& _clock;
    };
    FakeClock clock;
    auto silent = std::make_shared<SilentMaintenance>(clock);
    // The old feed goes first because it was built on the cubit that the next statement replaces.
    feed.reset();
    calibration = std::make_unique<RadioCalibrationCubit>(silent, std::make_shared<NoSettings>(),
                                                          VehicleTarget{1, 3, AutopilotKind::arduPilot, {}});
    feed = std::make_unique<RadioCalibrationFeed>(3, telemetry.stream(), *calibration, *setup);
    calibration->start({1500, 1500, 1000, 1500});
    pump();
    // The lock is already on although the vehicle has not answered the start.
    ASSERT_TRUE(setup->state().calibrating);
    calibration->cancel();
    pump();
    // A cancelled run has no step at all, unlike one that ends in `failed` with a message.
    EXPECT_FALSE(calibration->state().step);
    EXPECT_FALSE(setup->state().calibrating);
    EXPECT_TRUE(setup->state().canEdit());
    // Time passing with the calls still unanswered must not bring the lock back.
    clock.advance(5000ms);
    pump();
    EXPECT_FALSE(setup->state().calibrating);
    EXPECT_EQ(silent->flags, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace kestrix
