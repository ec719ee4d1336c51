// The vehicle table over the real core: a simulated vehicle's telemetry through the main data
// source, the telemetry repository and the telemetry state holder. The holder's freshness runs
// on a fake clock, so going stale and offline takes no waiting.
#include <gtest/gtest.h>

#include <memory>

#include "event_wait.h"
#include "loopback_rig.h"
#include "rig_telemetry.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

class TelemetryEndToEnd : public ::testing::TestWithParam<sim::Autopilot> {
  protected:
    TelemetryEndToEnd() { telemetry.bloc->add(TelemetrySubscriptionRequested{}); }

    void advanceSeconds(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            telemetry.clock.advance(1000ms);
            pause(10ms);
        }
    }
    const TelemetryState& state() const { return telemetry.bloc->state(); }

    LoopbackRig rig{GetParam()};
    RigTelemetry telemetry{rig};
};

TEST_P(TelemetryEndToEnd, TheVehicleAppearsTakesCommandsAndGoesStaleThenOfflineWhenItStops) {
    const int link = rig.connectAndStartVehicle();
    ASSERT_TRUE(telemetry.pumpUntil(
        [&] {
            const DroneStatus* vehicle = state().selected();
            return vehicle && vehicle->position && vehicle->flightMode != kNoFlightMode;
        },
        5s));
    const DroneStatus vehicle = *state().selected();
    EXPECT_EQ(state().status, TelemetryStatus::streaming);
    EXPECT_EQ(state().selectedSystemId, 1);
    EXPECT_EQ(vehicle.linkId, link);
    EXPECT_EQ(vehicle.autopilot,
              GetParam() == sim::Autopilot::px4 ? AutopilotKind::px4 : AutopilotKind::arduPilot);
    EXPECT_FALSE(vehicle.availableModes.empty());
    EXPECT_EQ(vehicle.flightMode.toStdString(), rig.snapshot().mode_name);
    EXPECT_EQ(state().freshnessOf(1), VehicleFreshness::online);

    // A tracked command is acknowledged by the vehicle.
    telemetry.bloc->add(
        TelemetryMissionRunRequested{.command = MissionRunCommand::arm, .linkId = link, .systemId = 1});
    ASSERT_TRUE(telemetry.pumpUntil([&] { return state().commandFeedback.has_value(); }, 5s))
        << (state().missionCommandFailure ? state().missionCommandFailure->message.toStdString() : "");
    EXPECT_EQ(state().commandFeedback->command, MissionRunCommand::arm);
    EXPECT_TRUE(state().pendingCommands.empty());
    EXPECT_TRUE(telemetry.pumpUntil([&] { return state().selected()->armed; }, 5s));

    // The vehicle stops: what is still on its way arrives, then nothing changes any more.
    rig.stopVehicle();
    telemetry.pumpUntil([] { return false; }, 300ms);
    const std::int64_t lastTimestamp = state().selected()->timestamp;
    advanceSeconds(3);
    EXPECT_EQ(state().freshnessOf(1), VehicleFreshness::online);
    advanceSeconds(1);
    EXPECT_EQ(state().freshnessOf(1), VehicleFreshness::stale);
    advanceSeconds(3);
    EXPECT_EQ(state().freshnessOf(1), VehicleFreshness::offline);
    EXPECT_EQ(state().selected()->timestamp, lastTimestamp);
    EXPECT_EQ(state().vehicles.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Autopilots, TelemetryEndToEnd,
                         ::testing::Values(sim::Autopilot::px4, sim::Autopilot::ardupilot),
                         [](const ::testing::TestParamInfo<sim::Autopilot>& info) {
                             return info.param == sim::Autopilot::px4 ? "Px4" : "ArduPilot";
                         });

}  // namespace
}  // namespace kestrix::e2e
