/*
 * Checks the functions that turn telemetry, tracks and a mission plan into what the map draws:
 * marker looks and order, coloured polylines, the midpoint for an insert and the gimbal wedges.
 * Every test builds its input by hand and compares the returned values, so no map widget is
 * involved. Draw order is carried by position in the returned lists, where a later entry lies on
 * top, so the index of a result matters as much as its content.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "core/app_theme.h"
#include "flight_view/map_overlay_lines.h"
#include "flight_view/vehicle_marker.h"
#include "mission/geodesy.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using testing_support::flyingVehicle;
using testing_support::stateWith;

// Shared by the selected marker, the selected vehicle's history and the flown mission track, so
// changing one of these reds alone breaks a test.
const QColor kRed = QColor::fromRgba(0xFFFF3860);
const QColor kMuted = QColor::fromRgba(0xFF8BAFC9);

TEST(VehicleMarkerLook, ColourAndOpacityFollowSelectionAndFreshness) {
    struct Case {
        VehicleFreshness freshness;
        bool selected;
        QColor color;
        double opacity;
    };
    const DroneStatus vehicle = flyingVehicle(3);
    // Offline wins over selection for colour and opacity, while look.selected still reports the
    // selection. Stale vehicles look the same as online ones here.
    const Case cases[] = {
        {VehicleFreshness::online, true, kRed, 1.0},
        {VehicleFreshness::online, false, AppTheme::vehicleColor(3), 1.0},
        {VehicleFreshness::stale, true, kRed, 1.0},
        {VehicleFreshness::stale, false, AppTheme::vehicleColor(3), 1.0},
        {VehicleFreshness::offline, true, kMuted, 0.45},
        {VehicleFreshness::offline, false, kMuted, 0.45},
    };
    for (const Case& c : cases) {
        const VehicleMarkerLook look = vehicleMarkerLook(vehicle, c.freshness, c.selected, true);
        // The streamed freshness and selection tell which row failed, since the loop shares one
        // line number.
        EXPECT_EQ(look.color, c.color) << static_cast<int>(c.freshness) << " " << c.selected;
        EXPECT_EQ(look.opacity, c.opacity);
        EXPECT_EQ(look.selected, c.selected);
    }
}

TEST(VehicleMarkerLook, ArrowTurnsWithYawElseHeadingAndLabelsOnlyAmongSeveral) {
    DroneStatus vehicle = flyingVehicle(7);
    // Yaw is in radians and passes through unchanged. It is written through an optional, so
    // flyingVehicle has to supply an attitude.
    vehicle.attitude->yaw = 1.0;
    EXPECT_DOUBLE_EQ(vehicleMarkerLook(vehicle, VehicleFreshness::online, false, false).rotation, 1.0);
    // Without an attitude the heading takes over; it is in degrees, so 90 becomes 90 * pi / 180 =
    // pi / 2.
    vehicle.attitude.reset();
    vehicle.heading = 90.0;
    EXPECT_DOUBLE_EQ(vehicleMarkerLook(vehicle, VehicleFreshness::online, false, false).rotation,
                     std::numbers::pi / 2.0);
    vehicle.heading.reset();
    EXPECT_EQ(vehicleMarkerLook(vehicle, VehicleFreshness::online, false, false).rotation, 0.0);

    EXPECT_FALSE(vehicleMarkerLook(vehicle, VehicleFreshness::online, false, false).label);
    EXPECT_EQ(vehicleMarkerLook(vehicle, VehicleFreshness::online, false, true).label, QStringLiteral("7"));
}

TEST(VehicleMarkerOrder, TheSelectedVehicleIsDrawnLast) {
    DroneStatus grounded = flyingVehicle(5);
    // A vehicle without a position cannot be placed on the map, so 5 must be missing from the
    // order.
    grounded.position.reset();
    const TelemetryState state =
        stateWith({{1, flyingVehicle(1)}, {2, flyingVehicle(2)}, {4, flyingVehicle(4)}, {5, grounded}}, 2);
    std::vector<int> ids;
    for (const DroneStatus* status : vehicleMarkerOrder(state)) ids.push_back(status->systemId);
    // The others keep ascending ids and the selected 2 moves from the middle to the end.
    EXPECT_EQ(ids, (std::vector<int>{1, 4, 2}));
}

TEST(HistoryPolylines, OtherVehiclesInTheirColoursThenTheSelectedInRedOnTop) {
    const GeoCoordinate a{24.0, 121.0};
    const GeoCoordinate b{24.001, 121.0};
    // The selected vehicle 2 sits between 1 and 9, so the expected order 1, 9, 2 shows that it was
    // moved.
    const TrackMap tracks{{1, {a, b}}, {2, {a, b}}, {9, {a, b}}};
    const std::vector<MapPolyline> lines = historyPolylines(tracks, 2);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].color, AppTheme::vehicleColor(1));
    EXPECT_EQ(lines[1].color, AppTheme::vehicleColor(9));
    EXPECT_EQ(lines[1].color, lines[0].color);  // colours repeat every 8 ids
    EXPECT_EQ(lines[2].color, kRed);
    for (const MapPolyline& line : lines) {
        EXPECT_EQ(line.width, 2.0);
        EXPECT_TRUE(line.dashPattern.empty());
    }
}

TEST(ReconPolylines, APreviewIsDashed) {
    const std::vector<MapPolyline> lines = reconPolylines(
        {ReconOverlay{{{24, 121}, {24.1, 121}}, false, 1, {}}, ReconOverlay{{{24, 121}}, true, 2, {}}});
    ASSERT_EQ(lines.size(), 2u);
    // The flag after the points decides the dashes: false gives a solid line, true a dashed one.
    // The preview has a single point and still yields a line.
    EXPECT_TRUE(lines[0].dashPattern.empty());
    EXPECT_EQ(lines[1].dashPattern, (std::vector<double>{12.0, 8.0}));
    EXPECT_EQ(lines[1].color, QColor::fromRgba(0xFF00D4FF));
    EXPECT_EQ(lines[1].width, 3.0);
}

TEST(MissionPolylines, RouteReturnLegToHomeAndAFlownTrackOfTwoPoints) {
    const GeoCoordinate takeoff{24.0, 121.0};
    const GeoCoordinate wp{24.01, 121.0};
    const GeoCoordinate home{23.99, 121.0};
    const MissionPlan plan = MissionPlan::empty().placeTakeoff(takeoff).addWaypoint(wp).addReturnHome();

    std::vector<MapPolyline> lines = missionPolylines(plan, {takeoff}, std::nullopt);
    ASSERT_EQ(lines.size(), 2u);  // a one-point track is not drawn
    EXPECT_EQ(lines[0].points, (std::vector<GeoCoordinate>{takeoff, wp}));
    // With no home known, the return leg ends at the takeoff point.
    EXPECT_EQ(lines[1].points, (std::vector<GeoCoordinate>{wp, takeoff}));
    EXPECT_EQ(lines[0].color, QColor::fromRgba(0xFFFFE000));

    lines = missionPolylines(plan, {takeoff, wp}, home);
    ASSERT_EQ(lines.size(), 3u);
    // Once a home is known the same leg ends there instead, and the two-point flown track comes
    // last.
    EXPECT_EQ(lines[1].points, (std::vector<GeoCoordinate>{wp, home}));
    EXPECT_EQ(lines[2].color, kRed);
    EXPECT_EQ(lines[2].width, 4.0);
}

TEST(InsertMidpoint, HalfwayBetweenThePointsAroundTheInsertPosition) {
    const GeoCoordinate takeoff{24.0, 121.0};
    const GeoCoordinate wp1{24.02, 121.02};
    const GeoCoordinate wp2{24.04, 121.0};
    const GeoCoordinate landing{24.06, 121.0};
    const MissionPlan plan =
        MissionPlan::empty().placeTakeoff(takeoff).addWaypoint(wp1).addWaypoint(wp2).placeLanding(landing);
    // A plain average of the degrees, not a great-circle midpoint: 24.0, 121.0 and 24.02, 121.02
    // give 24.01, 121.01.
    auto mean = [](const GeoCoordinate& a, const GeoCoordinate& b) {
        return GeoCoordinate{(a.latitude + b.latitude) / 2.0, (a.longitude + b.longitude) / 2.0};
    };
    EXPECT_EQ(insertMidpoint(plan, false, 0), mean(takeoff, wp1));
    EXPECT_EQ(insertMidpoint(plan, false, 1), mean(wp1, wp2));
    // Two waypoints leave the positions 0 and 1; position 2 has no waypoint after it, and the
    // landing point does not stand in for one.
    EXPECT_FALSE(insertMidpoint(plan, false, 2));
    EXPECT_FALSE(insertMidpoint(plan, false, std::nullopt));
    // With the flag set no position is needed: the gap between the last waypoint and the landing
    // is used.
    EXPECT_EQ(insertMidpoint(plan, true, std::nullopt), mean(wp2, landing));
    EXPECT_FALSE(insertMidpoint(MissionPlan::empty(), false, 0));
}

TEST(GimbalWedges, AGimbalYawIsRelativeToTheFlightDirection) {
    const GeoCoordinate takeoff{24.0, 121.0};
    // The leg runs at bearing 90, so a gimbal yaw of 0 must give a heading of 90 + 0 = 90.
    const GeoCoordinate eastward = vincentyDestination(takeoff, 200, 90);
    MissionPlan plan = MissionPlan::empty().placeTakeoff(takeoff).addWaypoint(eastward);
    CameraSettings camera;
    camera.setGimbal = true;
    camera.gimbalYawDeg = 0.0;
    plan = plan.updateCamera(1, camera);
    const std::vector<GimbalWedge> wedges = gimbalWedges(plan);
    ASSERT_EQ(wedges.size(), 1u);
    EXPECT_EQ(wedges[0].point, eastward);
    EXPECT_NEAR(wedges[0].headingDeg, 90.0, 0.1);
}

}  // namespace
}  // namespace kestrix
