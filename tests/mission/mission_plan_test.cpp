/*
 * Checks the rules for editing a mission plan: an edit leaves its plan alone and returns another,
 * and a refused edit returns one equal to the plan it was given. Plans are built by chained calls
 * in an order that matters: a route point needs a take-off, and a landing or return leg needs a
 * route point. Rows count the take-off as 0, then the route points, the landing and the return
 * leg, whereas inserting and moving take an index into the waypoints, so row 1 is waypoints[0].
 * The last test works out gimbal headings from a finished plan.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "mission/mission_plan.h"
#include "printers.h"

using namespace kestrix;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// A NaN makes every ordering comparison false, so a check such as altitude <= 0 lets it through;
// the cases below need a test for finite values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const GeoCoordinate kTakeoff{24.0, 121.0};

// Take-off and two route points.
MissionPlan route2() {
    return MissionPlan::empty().placeTakeoff(kTakeoff).addWaypoint({24.2, 121.4}).addWaypoint({24.3, 121.5});
}

// Route, landing (row 3) and return-home leg (row 4).
MissionPlan full() { return route2().placeLanding({24.4, 121.6}).addReturnHome(); }

MissionPlan withLoiterAt1() { return route2().updateKind(1, MissionPointKind::loiter); }

// An interval of 3.0 is accepted on a route point while 2.5 and 0 are refused, so the refusal of
// photosEvery(3.0) on the landing comes from the row, not from the interval.
CameraSettings photosEvery(double seconds) {
    return kDefaultCameraSettings.copyWith({.action = CameraAction::takePhotosByTime, .photoIntervalS = seconds});
}

// Midpoints come from floating-point sums and need not equal the written decimals to the last bit,
// so positions are compared within 1e-12 degrees.
void expectNear(const GeoCoordinate& got, const GeoCoordinate& expected) {
    EXPECT_NEAR(got.latitude, expected.latitude, 1e-12);
    EXPECT_NEAR(got.longitude, expected.longitude, 1e-12);
}

struct Refusal {
    std::string name;
    MissionPlan plan;
    std::function<MissionPlan(const MissionPlan&)> edit;
};

}  // namespace

TEST(MissionPlan, RefusedEditsReturnAnIdenticalPlan) {
    const MissionPlan noTakeoff;
    MissionPlan orphanRoute;  // as read from a vehicle without take-off
    // Put in directly because addWaypoint refuses a route point without a take-off.
    orphanRoute.waypoints.push_back(MissionPoint::at({1.0, 2.0}, 40.0));
    // The row and index cases sit just past the ends: full() has rows 0 to 4, so 5 is refused;
    // route2() has rows 0 to 2 and waypoints 0 and 1, so row 3 and index 2 are refused. The limits
    // differ by row: an altitude must be above 0 on the take-off, route and return rows, but on
    // the landing just infinity and NaN are refused here.
    const Refusal cases[] = {
        {"second take-off", route2(), [](auto& p) { return p.placeTakeoff({1.0, 1.0}); }},
        {"waypoint without take-off", noTakeoff, [](auto& p) { return p.addWaypoint({1.0, 1.0}); }},
        {"waypoint after landing", route2().placeLanding({1.0, 1.0}), [](auto& p) { return p.addWaypoint({1, 1}); }},
        {"waypoint after return", route2().addReturnHome(), [](auto& p) { return p.addWaypoint({1.0, 1.0}); }},
        {"insert before n", route2(), [](auto& p) { return p.insertWaypointBefore(2); }},
        {"insert before -1", route2(), [](auto& p) { return p.insertWaypointBefore(-1); }},
        {"insert without take-off", orphanRoute, [](auto& p) { return p.insertWaypointBefore(0); }},
        {"insert before missing landing", route2(), [](auto& p) { return p.insertWaypointBeforeLanding(); }},
        {"move waypoint n", route2(), [](auto& p) { return p.moveWaypoint(2, {1.0, 1.0}); }},
        {"move waypoint -1", route2(), [](auto& p) { return p.moveWaypoint(-1, {1.0, 1.0}); }},
        {"move missing landing", route2(), [](auto& p) { return p.moveLanding({1.0, 1.0}); }},
        {"second landing", full(), [](auto& p) { return p.placeLanding({1.0, 1.0}); }},
        {"landing without route", noTakeoff.placeTakeoff(kTakeoff), [](auto& p) { return p.placeLanding({1, 1}); }},
        {"second return", full(), [](auto& p) { return p.addReturnHome(); }},
        {"return without route", noTakeoff.placeTakeoff(kTakeoff), [](auto& p) { return p.addReturnHome(); }},
        // No position that is not a number may enter a plan.
        {"take-off at NaN", noTakeoff, [](auto& p) { return p.placeTakeoff({kNaN, 121.0}); }},
        {"waypoint at inf", route2(), [](auto& p) { return p.addWaypoint({24.0, kInf}); }},
        {"move waypoint to NaN", route2(), [](auto& p) { return p.moveWaypoint(0, {kNaN, kNaN}); }},
        {"landing at NaN", route2(), [](auto& p) { return p.placeLanding({kNaN, 1.0}); }},
        {"move landing to inf", full(), [](auto& p) { return p.moveLanding({-kInf, 1.0}); }},
        {"remove -1", full(), [](auto& p) { return p.removeAt(-1); }},
        {"remove beyond", route2(), [](auto& p) { return p.removeAt(3); }},
        {"remove without take-off", orphanRoute, [](auto& p) { return p.removeAt(1); }},
        {"altitude 0 on take-off", full(), [](auto& p) { return p.updateAltitude(0, 0.0); }},
        {"altitude -1 on route", full(), [](auto& p) { return p.updateAltitude(1, -1.0); }},
        {"altitude 0 on return", full(), [](auto& p) { return p.updateAltitude(4, 0.0); }},
        {"altitude NaN on landing", full(), [](auto& p) { return p.updateAltitude(3, kNaN); }},
        {"altitude inf on landing", full(), [](auto& p) { return p.updateAltitude(3, kInf); }},
        {"altitude inf on route", full(), [](auto& p) { return p.updateAltitude(1, kInf); }},
        {"altitude on row beyond", full(), [](auto& p) { return p.updateAltitude(5, 40.0); }},
        {"altitude without take-off", orphanRoute, [](auto& p) { return p.updateAltitude(1, 40.0); }},
        {"speed 0", full(), [](auto& p) { return p.updateSpeed(1, 0.0); }},
        {"speed -2", full(), [](auto& p) { return p.updateSpeed(3, -2.0); }},
        {"speed inf", full(), [](auto& p) { return p.updateSpeed(1, kInf); }},
        {"speed NaN", full(), [](auto& p) { return p.updateSpeed(0, kNaN); }},
        {"speed on return", full(), [](auto& p) { return p.updateSpeed(4, 8.0); }},
        {"use speed on return", full(), [](auto& p) { return p.updateUseSpeed(4, true); }},
        {"hold on take-off", full(), [](auto& p) { return p.updateHold(0, 5.0); }},
        {"hold on landing", full(), [](auto& p) { return p.updateHold(3, 5.0); }},
        {"hold -1", full(), [](auto& p) { return p.updateHold(1, -1.0); }},
        {"hold NaN", full(), [](auto& p) { return p.updateHold(1, kNaN); }},
        {"yaw 181", full(), [](auto& p) { return p.updateYaw(1, 181.0); }},
        {"yaw NaN", full(), [](auto& p) { return p.updateYaw(1, kNaN); }},
        {"yaw on take-off", full(), [](auto& p) { return p.updateYaw(0, 10.0); }},
        {"yaw on loiter", withLoiterAt1(), [](auto& p) { return p.updateYaw(1, 10.0); }},
        {"kind already waypoint", full(), [](auto& p) { return p.updateKind(1, MissionPointKind::waypoint); }},
        {"kind on landing", full(), [](auto& p) { return p.updateKind(3, MissionPointKind::loiter); }},
        {"loiter radius -1", full(), [](auto& p) { return p.updateLoiterRadius(1, -1.0); }},
        {"loiter radius inf", full(), [](auto& p) { return p.updateLoiterRadius(1, kInf); }},
        {"loiter direction on take-off", full(), [](auto& p) { return p.updateLoiterDirection(0, true); }},
        {"delay 0", full(), [](auto& p) { return p.updateDelay(1, 0.0); }},
        {"delay inf", full(), [](auto& p) { return p.updateDelay(1, kInf); }},
        {"delay on take-off", full(), [](auto& p) { return p.updateDelay(0, 3.0); }},
        {"camera interval 2.5", full(), [](auto& p) { return p.updateCamera(1, photosEvery(2.5)); }},
        {"camera interval 0", full(), [](auto& p) { return p.updateCamera(1, photosEvery(0.0)); }},
        {"camera on landing", full(), [](auto& p) { return p.updateCamera(3, photosEvery(3.0)); }},
        {"camera gimbal pitch 10", full(),
         [](auto& p) { return p.updateCamera(1, kDefaultCameraSettings.copyWith({.setGimbal = true, .gimbalPitchDeg = 10})); }},
        {"camera gimbal yaw 181", full(),
         [](auto& p) { return p.updateCamera(1, kDefaultCameraSettings.copyWith({.setGimbal = true, .gimbalYawDeg = 181})); }},
        {"camera distance 0", full(),
         [](auto& p) {
             return p.updateCamera(1, kDefaultCameraSettings.copyWith(
                                          {.action = CameraAction::takePhotosByDistance, .photoDistanceM = 0.0}));
         }},
    };
    for (const Refusal& c : cases) {
        // Whole plans are compared, so an edit that refuses one value after changing another field
        // fails too. Equality is the sign of refusal for a caller as well, as nothing is thrown.
        EXPECT_EQ(c.edit(c.plan), c.plan) << c.name;
    }
}

TEST(MissionPlan, PlacesTakeoffAndAppendsPointsAtThePreviousAltitude) {
    const MissionPlan withTakeoff = MissionPlan::empty().placeTakeoff(kTakeoff);
    ASSERT_TRUE(withTakeoff.takeoff);
    EXPECT_EQ(*withTakeoff.takeoff, MissionPoint::at(kTakeoff, 30.0));

    const MissionPlan plan = withTakeoff.updateAltitude(0, 45.0).addWaypoint({24.1, 121.1});
    EXPECT_EQ(plan.waypoints.at(0).altitudeM, 45.0);
    // The predecessor is the last route point, not the take-off: row 1 is raised to 60 while the
    // take-off stays at 45, and the new point gets 60.
    EXPECT_EQ(plan.updateAltitude(1, 60.0).addWaypoint({24.2, 121.2}).waypoints.at(1).altitudeM, 60.0);
}

TEST(MissionPlan, InsertsNewPointsHalfwayWithThePredecessorsAltitude) {
    MissionPlan plan = MissionPlan::empty().placeTakeoff(kTakeoff).addWaypoint({24.2, 121.4});
    // Fills the old point with settings of its own, so that copying them to the inserted point
    // would show below.
    plan.waypoints[0] = plan.waypoints[0].copyWith({.useSpeed = true, .holdS = 4.0, .yawDeg = 20.0, .delayS = 2.0});

    const MissionPlan inserted = plan.insertWaypointBefore(0);
    ASSERT_EQ(inserted.waypoints.size(), 2u);
    // Halfway between the take-off and waypoints[0]: (24.0 + 24.2) / 2 = 24.1 and (121.0 + 121.4)
    // / 2 = 121.2.
    expectNear(inserted.waypoints[0].position, {24.1, 121.2});
    EXPECT_EQ(inserted.waypoints[0], MissionPoint::at(inserted.waypoints[0].position, 30.0));
    EXPECT_EQ(inserted.waypoints[1], plan.waypoints[0]);

    // Two ways of counting meet here: updateAltitude(1) means row 1, the inserted waypoints[0],
    // while insertWaypointBefore(1) takes the index of the old point. The new one lies between
    // 24.1, 121.2 and 24.2, 121.4 and takes the 50.
    const MissionPlan between = inserted.updateAltitude(1, 50.0).insertWaypointBefore(1);
    expectNear(between.waypoints.at(1).position, {24.15, 121.3});
    EXPECT_EQ(between.waypoints.at(1).altitudeM, 50.0);

    const MissionPlan landed = plan.placeLanding({24.4, 121.8}).insertWaypointBeforeLanding();
    ASSERT_EQ(landed.waypoints.size(), 2u);
    // Halfway from the last route point at 24.2, 121.4 to the landing at 24.4, 121.8; the altitude
    // comes from the route point, not from the landing.
    expectNear(landed.waypoints[1].position, {24.3, 121.6});
    EXPECT_EQ(landed.waypoints[1].altitudeM, 30.0);
}

TEST(MissionPlan, RowsRoutesAndReturnLeg) {
    const MissionPlan plan = full();
    EXPECT_EQ(plan.length(), 5);
    EXPECT_TRUE(plan.isLandingRow(3));
    EXPECT_TRUE(plan.isReturnRow(4));
    EXPECT_TRUE(plan.isRoutePointRow(2));
    EXPECT_FALSE(plan.isRoutePointRow(3));
    // The route takes in the take-off and the landing but not the way back, which returnLeg gives
    // by itself: from the landing if there is one, else from the last route point, to the
    // take-off.
    EXPECT_EQ(plan.route(), (std::vector<GeoCoordinate>{kTakeoff, {24.2, 121.4}, {24.3, 121.5}, {24.4, 121.6}}));
    EXPECT_EQ(plan.returnLeg(), (std::vector<GeoCoordinate>{{24.4, 121.6}, kTakeoff}));
    EXPECT_EQ(route2().addReturnHome().returnLeg(), (std::vector<GeoCoordinate>{{24.3, 121.5}, kTakeoff}));
    EXPECT_TRUE(route2().canPlaceLanding());
    EXPECT_TRUE(route2().placeLanding({1, 1}).canAddReturnHome());
    EXPECT_TRUE(MissionPlan::empty().route().empty());
}

TEST(MissionPlan, RemovesRows) {
    EXPECT_EQ(full().removeAt(0), MissionPlan::empty());
    EXPECT_FALSE(full().removeAt(4).hasReturnHome);
    EXPECT_FALSE(full().removeAt(3).landing);
    EXPECT_EQ(full().removeAt(1).waypoints.size(), 1u);

    // The last route point takes the landing with it; the return leg stays but draws nothing.
    const MissionPlan lone = full().removeAt(1).removeAt(1);
    EXPECT_TRUE(lone.waypoints.empty());
    EXPECT_FALSE(lone.landing);
    EXPECT_TRUE(lone.hasReturnHome);
    EXPECT_EQ(lone.length(), 2);
    EXPECT_TRUE(lone.returnLeg().empty());
}

TEST(MissionPlan, AddingReturnHomeAgainStartsAtDefaultAltitude) {
    // Without a landing the return leg is row 3. Its 80 must not outlive it: the leg added after
    // the removal starts at 30.
    const MissionPlan plan = route2().addReturnHome().updateAltitude(3, 80.0);
    EXPECT_EQ(plan.returnAltitudeM, 80.0);
    const MissionPlan again = plan.removeAt(3).addReturnHome();
    EXPECT_EQ(again.returnAltitudeM, 30.0);
}

TEST(MissionPlan, ValueEditsChangeTheAddressedRow) {
    const MissionPlan plan = full();
    EXPECT_EQ(plan.updateAltitude(3, 0.0).landing->altitudeM, 0.0);
    EXPECT_EQ(plan.updateAltitude(3, -5.0).landing->altitudeM, -5.0);
    EXPECT_EQ(plan.updateAltitude(4, 55.0).returnAltitudeM, 55.0);
    EXPECT_EQ(plan.updateSpeed(3, 7.0).landing->speedMps, 7.0);
    EXPECT_TRUE(plan.updateUseSpeed(0, true).takeoff->useSpeed);
    EXPECT_EQ(plan.updateHold(2, 6.0).waypoints[1].holdS, 6.0);
    EXPECT_EQ(plan.updateCamera(1, photosEvery(3.0)).waypoints[0].camera, photosEvery(3.0));
    EXPECT_EQ(plan.updateCamera(0, photosEvery(3.0)).takeoff->camera, photosEvery(3.0));
    // Row 1 is a plain waypoint here: it stores a loiter radius and direction too, in contrast to
    // yaw, which a loiter refuses.
    EXPECT_EQ(plan.updateLoiterRadius(1, 40.0).waypoints[0].loiterRadiusM, 40.0);
    EXPECT_TRUE(plan.updateLoiterDirection(1, true).waypoints[0].loiterCounterClockwise);

    const MissionPlan yawed = plan.updateYaw(1, 90.0).updateDelay(1, 4.0);
    EXPECT_EQ(yawed.waypoints[0].yawDeg, 90.0);
    EXPECT_EQ(yawed.waypoints[0].delayS, 4.0);
    EXPECT_FALSE(yawed.updateYaw(1, std::nullopt).waypoints[0].yawDeg);
    EXPECT_FALSE(yawed.updateDelay(1, std::nullopt).waypoints[0].delayS);

    const MissionPlan loiter = yawed.updateKind(1, MissionPointKind::loiter);
    EXPECT_EQ(loiter.waypoints[0].kind, MissionPointKind::loiter);
    // Switching to a loiter drops the yaw, which keeps the rule that a loiter has none.
    EXPECT_FALSE(loiter.waypoints[0].yawDeg);
}

TEST(MissionPlan, GimbalHeadingsFollowTheFlightDirection) {
    const CameraSettings gimbal30 = kDefaultCameraSettings.copyWith({.setGimbal = true, .gimbalYawDeg = 30.0});
    const CameraSettings gimbal10 = kDefaultCameraSettings.copyWith({.setGimbal = true, .gimbalYawDeg = 10.0});
    // The legs run east, then north twice. Row 2 gets no camera settings of its own and row 3 a
    // fixed yaw, so each row takes a different path through the heading calculation.
    const MissionPlan plan = MissionPlan::empty()
                                 .placeTakeoff(kTakeoff)
                                 .addWaypoint({24.0, 121.1})
                                 .addWaypoint({24.1, 121.1})
                                 .addWaypoint({24.2, 121.1})
                                 .updateCamera(0, gimbal30)
                                 .updateCamera(1, gimbal10)
                                 .updateCamera(3, gimbal10)
                                 .updateYaw(3, -170.0);
    const auto headings = missionGimbalHeadings(plan);
    ASSERT_EQ(headings.size(), 4u);
    // No leg leads to the take-off, so its gimbal yaw is taken as it is; using the eastward leg
    // that follows would give about 120.
    EXPECT_EQ(headings[0], 30.0);
    ASSERT_TRUE(headings[1]);
    // The leg that arrives counts: about 90 + 10. The one that leaves runs north and would give
    // 10. The tolerance is there because a bearing along a parallel is not exactly 90.
    EXPECT_NEAR(*headings[1], 100.0, 0.1);  // due east, plus 10
    // Row 2 does not set the gimbal, so its entry is there without a value and the list stays
    // lined up with the rows.
    EXPECT_FALSE(headings[2]);
    // This is -170 + 10; the northward leg that arrives here would have given 10.
    EXPECT_EQ(headings[3], -160.0);  // its own yaw; the sum is not normalised
    EXPECT_TRUE(missionGimbalHeadings(MissionPlan::empty()).empty());
}
