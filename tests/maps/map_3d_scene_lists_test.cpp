/*
 * Checks the functions that turn a mission plan, guide discs, recon overlays, flown tracks and
 * telemetry into the marker, polyline and vehicle lists of a 3D scene, and the way back from a
 * marker id to a planning event. The tests build plain values, call the function, and compare the
 * ids in order before looking at single fields. The id strings tie both directions together: an id
 * such as "wp:1" that the marker list hands out is what the tap and drag functions parse.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/app_theme.h"
#include "maps/map_3d_scene_lists.h"

namespace kestrix {
namespace {

// Takes any list whose items have an `id`, so markers and polylines share it. The order is kept,
// so a comparison with the result checks the order of the list as well as its members.
std::vector<QString> ids(const auto& list) {
    std::vector<QString> out;
    for (const auto& item : list) out.push_back(item.id);
    return out;
}

// The altitudes 30, 40 and 60 m all differ, so an averaged altitude tells which two points it came
// from: 35 lies between the take-off and the first waypoint, 50 between the two waypoints.
MissionPlan twoWaypointPlan() {
    MissionPlan plan;
    plan.takeoff = MissionPoint::at({25.0, 121.0}, 30);
    plan.waypoints = {MissionPoint::at({25.1, 121.1}, 40), MissionPoint::at({25.2, 121.3}, 60)};
    LandingPoint landing;
    landing.position = {25.3, 121.4};
    plan.landing = landing;
    plan.hasReturnHome = true;
    plan.returnAltitudeM = 50;
    return plan;
}

TEST(Map3DSceneListsTest, TakeoffOnlyPlanGivesTheTakeoffAndATwoPointRoute) {
    MissionPlan plan;
    plan.takeoff = MissionPoint::at({25.0, 121.0}, 30);
    const auto markers = map3dMarkers(plan, std::nullopt, {}, std::nullopt, {}, false, {});
    EXPECT_EQ(ids(markers), (std::vector<QString>{"takeoff"}));
    EXPECT_EQ(markers[0].text, "T");
    EXPECT_TRUE(markers[0].tappable);
    EXPECT_FALSE(markers[0].draggable);
    const auto lines = map3dPolylines(plan, {}, std::nullopt, {}, std::nullopt);
    ASSERT_EQ(ids(lines), (std::vector<QString>{"route"}));
    // The route starts on the ground under the take-off point, so a plan without waypoints still
    // has a line: straight up from 0 to 30 m.
    EXPECT_EQ(lines[0].points, (std::vector<Scene3DPoint>{{25.0, 121.0, 0.0}, {25.0, 121.0, 30.0}}));
}

TEST(Map3DSceneListsTest, FullPlanWithInsertHandleRouteAndReturn) {
    const MissionPlan plan = twoWaypointPlan();
    // Index 1 stands for the leg that ends at the second waypoint, so the handle belongs halfway
    // between wp:0 and wp:1.
    const Map3DInsertTarget beforeSecond{1, false};
    const GeoCoordinate home{24.9, 120.9};
    const auto markers = map3dMarkers(plan, QString("wp:1"), {}, home, beforeSecond, false, {});
    EXPECT_EQ(ids(markers), (std::vector<QString>{"home", "takeoff", "wp:0", "wp:1", "landing", "insert"}));
    EXPECT_EQ(markers[0].color, 0xFF2E7D32u);
    EXPECT_TRUE(markers[3].highlighted);
    EXPECT_FALSE(markers[2].highlighted);
    EXPECT_TRUE(markers[2].draggable && markers[2].dropLine);
    EXPECT_EQ(markers[2].altRelM, 40.0);
    const Scene3DMarker& insert = markers[5];
    // Halfway between the waypoints: (25.1 + 25.2) / 2 = 25.15, (121.1 + 121.3) / 2 = 121.2, and
    // (40 + 60) / 2 = 50 m.
    EXPECT_DOUBLE_EQ(insert.lat, 25.15);
    EXPECT_DOUBLE_EQ(insert.lon, 121.2);
    EXPECT_EQ(insert.altRelM, 50.0);

    const auto lines = map3dPolylines(plan, {}, home, {}, std::nullopt);
    ASSERT_EQ(ids(lines), (std::vector<QString>{"route", "return"}));
    // Two points at the take-off (0 m and 30 m), one for each waypoint, and the landing at 0 m
    // make five.
    EXPECT_EQ(lines[0].points.size(), 5u);
    EXPECT_EQ(lines[0].points.back(), (Scene3DPoint{25.3, 121.4, 0.0}));
    // The return climbs above the landing to the plan's 50 m, crosses level to home and comes down
    // there, so no part of it slopes.
    EXPECT_EQ(lines[1].points, (std::vector<Scene3DPoint>{{25.3, 121.4, 0.0}, {25.3, 121.4, 50.0},
                                                          {24.9, 120.9, 50.0}, {24.9, 120.9, 0.0}}));
    // Without home the return goes to the take-off.
    EXPECT_EQ(map3dPolylines(plan, {}, std::nullopt, {}, std::nullopt)[1].points[2], (Scene3DPoint{25.0, 121.0, 50.0}));
}

TEST(Map3DSceneListsTest, InsertHandleNeedsALeg) {
    MissionPlan plan;
    plan.takeoff = MissionPoint::at({25.0, 121.0}, 30);
    LandingPoint landing;
    plan.landing = landing;
    EXPECT_FALSE(map3dInsertMidpoint(plan, {std::nullopt, true}));
    // The plan has waypoints 0 and 1; index 2 is past the last one and names no leg.
    EXPECT_FALSE(map3dInsertMidpoint(twoWaypointPlan(), {2, false}));
    // The leg before the landing runs from the last waypoint at 60 m down to the ground: (60 + 0)
    // / 2 = 30. Index 0 below is the leg from the take-off: (30 + 40) / 2 = 35.
    EXPECT_EQ(map3dInsertAltitude(twoWaypointPlan(), {std::nullopt, true}), 30.0);
    EXPECT_EQ(map3dInsertAltitude(twoWaypointPlan(), {0, false}), 35.0);
}

TEST(Map3DSceneListsTest, GuideAndReconMarkersAndTracks) {
    const std::vector<Map3DGuideDisc> discs{{true, true, false, QString("1"), {25, 121}, true, 1},
                                            {false, false, true, std::nullopt, {25.1, 121}, false, 2}};
    const std::vector<Map3DReconOverlay> recon{{{{25, 121}, {25.1, 121.1}}, false, 3, {25.05, 121.05}},
                                               {{{25, 121}, {25.2, 121.2}}, true, 4, {25.1, 121.1}}};
    const auto markers = map3dMarkers(MissionPlan{}, std::nullopt, discs, std::nullopt, {}, true, recon);
    // Two overlays go in but only recon:3 gets a marker; the one whose flag is true appears only
    // among the lines further down. The disc without a text gets its id from its last number, 2.
    EXPECT_EQ(ids(markers), (std::vector<QString>{"recon:3", "guide:1", "guide:next-2"}));
    EXPECT_EQ(markers[0].sub, QString("3"));
    EXPECT_EQ(markers[1].text, "G");
    EXPECT_TRUE(markers[1].reportScreen);
    EXPECT_EQ(markers[2].text, "P");
    EXPECT_FALSE(markers[2].reportScreen);
    // With the sixth argument false the recon marker stays but carries no number.
    EXPECT_FALSE(map3dMarkers(MissionPlan{}, std::nullopt, {}, std::nullopt, {}, false, recon)[0].sub);

    const std::vector<std::pair<int, std::vector<GeoCoordinate>>> tracks{
        {1, {{25, 121}, {25.1, 121}}}, {2, {{25, 121}, {25.2, 121}}}, {3, {{25, 121}}}};
    const auto lines = map3dPolylines(MissionPlan{}, tracks, std::nullopt, recon, 1);
    // Track 3 has a single point and gives no line. Vehicle 1, passed as the last argument, has
    // its track placed after the others although it came first in the input.
    EXPECT_EQ(ids(lines), (std::vector<QString>{"history:2", "history:1", "recon:3:false", "recon:4:true"}));
    EXPECT_EQ(lines[1].color, 0xFFFF3860u);
    EXPECT_TRUE(lines[0].clampToGround);
    EXPECT_TRUE(lines[3].dashed);
}

TEST(Map3DSceneListsTest, GlobeTapsAndDragsBecomePlanningEvents) {
    EXPECT_EQ(map3dPlanningEventForDrag("wp:1", 25.5, 121.5),
              (std::optional<MissionPlanningEvent>(MissionWaypointMoved{1, {25.5, 121.5}})));
    EXPECT_EQ(map3dPlanningEventForDrag("landing", 1, 2),
              (std::optional<MissionPlanningEvent>(MissionLandingMoved{{1, 2}})));
    // A take-off or home marker yields no event when dragged, and "wp:x" has no index to read, so
    // each gives an empty optional.
    EXPECT_FALSE(map3dPlanningEventForDrag("takeoff", 1, 2));
    EXPECT_FALSE(map3dPlanningEventForDrag("home", 1, 2));
    EXPECT_FALSE(map3dPlanningEventForDrag("wp:x", 1, 2));
    EXPECT_EQ(map3dPlanningEventForTap("wp:0"), (std::optional<MissionPlanningEvent>(MissionWaypointTapped{0})));
    EXPECT_EQ(map3dPlanningEventForTap("insert"), (std::optional<MissionPlanningEvent>(MissionInsertWaypointPressed{})));
    for (const char* silent : {"takeoff", "home", "wedge:0", "recon:1", "guide:1"}) {
        EXPECT_FALSE(map3dPlanningEventForTap(silent)) << silent;
    }
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

// The position is always set; attitude and heading are left to the caller, so that a test can
// choose which source the heading comes from.
DroneStatus drone(int id, std::optional<Attitude> attitude, std::optional<double> heading) {
    DroneStatus d;
    d.systemId = id;
    d.position = GeoPosition{25.0, 121.0, 12.5};
    d.attitude = attitude;
    d.heading = heading;
    return d;
}

TEST(Map3DSceneListsTest, VehiclesCarryHeadingColourAndLabels) {
    TelemetryState state;
    // The yaw of π/2 (90°) and the heading of 10° disagree on purpose: the 90 expected below shows
    // that the attitude is preferred.
    state.vehicles = state.vehicles.with(2, drone(2, Attitude{0, 0, M_PI / 2}, 10.0));
    EXPECT_TRUE(map3dVehicles(state, false).empty());
    auto one = map3dVehicles(state, true);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].headingDeg, 90.0);
    EXPECT_EQ(one[0].altRelM, 12.5);
    // A lone vehicle has no label; the labels appear below, once several are in the list.
    EXPECT_FALSE(one[0].label);

    // Vehicle 9 never gets a position, so it is left out and the list below holds three of the
    // four.
    DroneStatus unplaced;
    unplaced.systemId = 9;
    state.vehicles = state.vehicles.with(1, drone(1, std::nullopt, 10.0)).with(3, drone(3, std::nullopt, std::nullopt))
                         .with(9, unplaced);
    state.selectedSystemId = 3;
    state.freshness = state.freshness.with(3, VehicleFreshness::offline);
    auto all = map3dVehicles(state, true);
    ASSERT_EQ(all.size(), 3u);
    // Vehicle 2 was added first, yet 1 leads: the list follows the ids and not the order of
    // arrival.
    EXPECT_EQ(all[0].id, 1);
    // Without an attitude the heading field is used; vehicle 3 has neither and falls back to 0.
    EXPECT_EQ(all[0].headingDeg, 10.0);
    EXPECT_EQ(all[0].label, QString("1"));
    EXPECT_EQ(all[0].color, AppTheme::vehicleColor(1).rgba());
    EXPECT_EQ(all[2].headingDeg, 0.0);
    EXPECT_EQ(all[2].color, 0xFF8BAFC9u);  // offline wins over selected
    EXPECT_TRUE(all[2].selected && all[2].faded);
}

}  // namespace
}  // namespace kestrix
