/*
 * Flies two simulated vehicles along a planned mission, pushes their telemetry step by step
 * through fakes, and saves a picture of the page. The page builds up the flown tracks itself from
 * the pushed states, and the number of those tracks is the only value checked. The overlays and
 * the zoom are set after the flight, just before the picture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>

#include "fake_holders.h"
#include "flight_view/map_area.h"
#include "flight_view/map_page.h"
#include "maps/map_view.h"
#include "mission/geodesy.h"
#include "mission/recon_mission.h"
#include "screenshot_support.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using test::DarkTheme;
using testing_support::flyingVehicle;
using testing_support::stateWith;

LinkState connected() {
    LinkState link;
    link.phase = LinkPhase::connected;
    return link;
}

// Two vehicles fly the planned route one behind the other for two minutes; their flown tracks,
// the mission with its return leg, a patrol with its target, a guide point with its menu and the
// home marker are drawn over the plain map background (no base map here).
TEST(MapAreaScreenshotTest, TwoVehiclesFlyingAMission) {
    DarkTheme theme;
    testing_support::PageOverFakes fakes({1400, 840});
    MapPage& page = fakes.page;
    fakes.link->push(connected());

    const GeoCoordinate takeoff{24.0, 121.0};
    const GeoCoordinate wp1 = vincentyDestination(takeoff, 250, 60);
    const GeoCoordinate wp2 = vincentyDestination(wp1, 250, 150);
    const GeoCoordinate wp3 = vincentyDestination(wp2, 200, 250);
    MissionPlanningState planningState;
    planningState.plan = MissionPlan::empty()
                             .placeTakeoff(takeoff)
                             .addWaypoint(wp1)
                             .addWaypoint(wp2)
                             .addWaypoint(wp3)
                             .addReturnHome();
    CameraSettings camera;
    camera.setGimbal = true;
    planningState.plan = planningState.plan.updateCamera(2, camera);
    planningState.insertBeforeWaypointIndex = 1;
    fakes.planning->push(planningState);

    const std::vector<GeoCoordinate> route = planningState.plan.route();
    // Turns a distance flown into a point on the route by taking off whole legs: with legs of 250,
    // 250 and 200 m, 600 m leaves 350, then 100, a point 100 m into the third leg. Beyond the end
    // it stays at the last point.
    auto along = [&](double metres) {
        for (std::size_t i = 0; i + 1 < route.size(); ++i) {
            const double leg = vincentyDistanceM(route[i], route[i + 1]);
            if (metres <= leg)
                return vincentyDestination(route[i], metres, initialBearingDeg(route[i], route[i + 1]));
            metres -= leg;
        }
        return route.back();
    };
    const std::int64_t second = 1'000'000;
    for (int t = 0; t <= 60; ++t) {
        std::map<int, DroneStatus> vehicles;
        for (int id : {1, 2}) {
            DroneStatus status = flyingVehicle(id);
            // Vehicle 1 covers 10 m a step and vehicle 2 follows 180 m behind; max() holds it at
            // the start until t = 18. At t = 60 they are at 600 m and 420 m.
            const double metres = id == 1 ? 10.0 * t : std::max(0.0, 10.0 * t - 180.0);
            // Flown a little beside the planned line, as wind and turns make them.
            const GeoCoordinate planned = along(metres);
            const GeoCoordinate ahead = along(metres + 5.0);
            const double bearing = initialBearingDeg(planned, ahead);
            // sin() lies between -1 and 1, so the offset is 2 to 14 m, to the right for vehicle 1
            // and to the left for vehicle 2, which keeps their tracks apart.
            const GeoCoordinate here = vincentyDestination(planned, 8.0 + 6.0 * std::sin(metres / 60.0),
                                                           bearing + (id == 1 ? 90.0 : -90.0));
            status.position = GeoPosition{here.latitude, here.longitude, 40};
            // Bearings are in degrees, the attitude in radians: 90 becomes about 1.571.
            status.attitude->yaw = bearing * M_PI / 180.0;
            const GeoCoordinate home = vincentyDestination(takeoff, 40, 225);
            status.home = HomePosition{home.latitude, home.longitude, 0};
            status.timestamp = t * second;
            vehicles[id] = status;
        }
        // Vehicle 2 is stale for t = 56 to 60, the last five steps. Events are processed after
        // each push, so a position can reach the tracks before the next one comes.
        fakes.telemetry->push(
            stateWith(vehicles, 1, {{2, t > 55 ? VehicleFreshness::stale : VehicleFreshness::online}}));
        QApplication::processEvents();
    }
    const GeoCoordinate target = vincentyDestination(takeoff, 420, 200);
    page.mapArea()->setReconOverlays(
        {ReconOverlay{reconRacetrackOutline(takeoff, target, 100), false, 2, target}});
    page.mapArea()->setGuideDiscs(
        {GuideDisc{true, true, false, QStringLiteral("1"), vincentyDestination(takeoff, 300, 330), true, 1}});
    page.mapView()->setZoom(16.8);
    QApplication::processEvents();
    EXPECT_EQ(page.bookkeeping().historyTracks.size(), 2u);
    test::saveScreenshot(page.grab().toImage(), "map_two_vehicles_mission.png");
}

}  // namespace
}  // namespace kestrix
