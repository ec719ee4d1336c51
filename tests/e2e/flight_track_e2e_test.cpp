// Flown tracks from a simulated vehicle's real telemetry: the recorder reads the telemetry time
// stamps as microseconds and thins the fixes of a guided flight to one per second and 8 m.
#include <gtest/gtest.h>

#include <memory>

#include "event_wait.h"
#include "flight_view/flight_track.h"
#include "flight_view/flight_track_recording.h"
#include "loopback_rig.h"
#include "mission/geodesy.h"
#include "rig_telemetry.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

class FlightTrackEndToEnd : public ::testing::Test {
  protected:
    FlightTrackEndToEnd() {
        telemetry.bloc->add(TelemetrySubscriptionRequested{});
        recording = telemetry.bloc->stream().listen([this](const TelemetryState& state) {
            recordFlightTracks(bookkeeping, state);
            if (const DroneStatus* vehicle = state.vehicles.find(1); vehicle && vehicle->position) {
                ++fixes;
            }
        });
    }

    const TelemetryState& state() const { return telemetry.bloc->state(); }
    void send(MissionRunCommand command, double latitude = 0, double longitude = 0, double altitude = 0) {
        telemetry.bloc->add(TelemetryMissionRunRequested{.command = command,
                                                         .linkId = link,
                                                         .systemId = 1,
                                                         .latitude = latitude,
                                                         .longitude = longitude,
                                                         .altitude = altitude});
    }

    LoopbackRig rig{sim::Autopilot::px4};
    RigTelemetry telemetry{rig};
    FlightViewBookkeeping bookkeeping;
    Subscription recording;
    int fixes = 0;
    int link = 0;
};

TEST_F(FlightTrackEndToEnd, AGuidedFlightLeavesAThinnedTrackAlongItsPath) {
    link = rig.connectAndStartVehicle();
    ASSERT_TRUE(telemetry.pumpUntil([&] { return state().selected() && state().selected()->position; }, 5s));
    const GeoCoordinate start{state().selected()->position->latitude,
                              state().selected()->position->longitude};

    send(MissionRunCommand::arm);
    ASSERT_TRUE(telemetry.pumpUntil([&] { return state().selected()->armed; }, 5s));
    send(MissionRunCommand::takeoff, 0, 0, 20);
    ASSERT_TRUE(telemetry.pumpUntil([&] { return state().selected()->position->altitude > 15; }, 10s));

    const GeoCoordinate target = vincentyDestination(start, 1200, 90);
    send(MissionRunCommand::guide, target.latitude, target.longitude, 20);
    auto distanceToTarget = [&] {
        const GeoPosition& p = *state().selected()->position;
        return vincentyDistanceM({p.latitude, p.longitude}, target);
    };
    ASSERT_TRUE(telemetry.pumpUntil([&] { return distanceToTarget() < 15; }, 40s))
        << distanceToTarget() << " m left";

    ASSERT_TRUE(bookkeeping.historyTracks.contains(1));
    const std::vector<GeoCoordinate>& track = bookkeeping.historyTracks.at(1);
    // The simulation runs 20 times faster than the clock of the time stamps: the 1200 m take
    // several seconds, so a few points, far fewer than the fixes that came.
    EXPECT_GE(track.size(), 4u);
    EXPECT_LT(static_cast<int>(track.size()), fixes / 5);
    for (std::size_t i = 1; i < track.size(); ++i) {
        EXPECT_GE(roundedDistanceM(track[i - 1], track[i]), 8.0) << "point " << i;
    }
    for (const GeoCoordinate& point : track) {
        // Every kept fix lies on the way east.
        EXPECT_LT(vincentyDistanceM(start, point) + vincentyDistanceM(point, target), 1200.0 + 20.0);
    }
    EXPECT_LT(vincentyDistanceM(track.back(), target), 400.0);
}

}  // namespace
}  // namespace kestrix::e2e
