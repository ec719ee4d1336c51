/*
 * Pins down how mission plans become MAVLink mission items and how item lists are read back. Small
 * builders make plans and single items; many tests encode a plan, decode the result and expect an
 * equal plan. A flag selects the PX4 form or the ArduPilot form, which puts a home entry ahead of
 * the route. Hand-made lists show which items are dropped and which make the whole list refused
 * with an exception that gives the reason. Camera items and waypoint numbers are also tested
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mission/camera_items.h"
#include "mission/mission_item_codec.h"
#include "printers.h"

using namespace kestrix;

namespace {

// In an item NaN means that a value is not set, such as the yaw of a waypoint. Infinity has no
// such meaning and serves as bad input.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const GeoCoordinate kTakeoff{24.0, 121.0};

// The smallest complete plan: index 0 is the take-off and 1 and 2 are the waypoints. No altitudes
// are given, so the tests see the default of 30 m.
MissionPlan simplePlan() {
    return MissionPlan::empty()
        .placeTakeoff(kTakeoff)
        .addWaypoint({24.1, 121.1})
        .addWaypoint({24.2, 121.2})
        .addReturnHome();
}

// Reduces a list to its command numbers, so that a single comparison covers both the count and the
// order of the items.
std::vector<std::uint16_t> commandsOf(const std::vector<MissionItem>& items) {
    std::vector<std::uint16_t> commands;
    for (const MissionItem& item : items) {
        commands.push_back(item.command);
    }
    return commands;
}

// Builds an item as a vehicle might send it. By default the yaw is not set and the altitude is 30
// m in frame 6, relative to home. The sequence number is not filled in, so hand-made lists depend
// on their order in the vector alone.
MissionItem item(std::uint16_t command, double p1 = 0, double p2 = 0, double p3 = 0, double p4 = kNaN,
                 GeoCoordinate position = {24.0, 121.0}, double z = 30.0, std::uint8_t frame = 6) {
    MissionItem i;
    i.command = command;
    i.frame = frame;
    i.autocontinue = true;
    i.param1 = p1;
    i.param2 = p2;
    i.param3 = p3;
    i.param4 = p4;
    i.x = position.latitude;
    i.y = position.longitude;
    i.z = z;
    return i;
}

MissionItem takeoffItem(GeoCoordinate at = kTakeoff) { return item(mav::kCmdNavTakeoff, 0, 0, 0, kNaN, at); }
MissionItem waypointItem(GeoCoordinate at, double z = 30.0) { return item(mav::kCmdNavWaypoint, 0, 0, 0, kNaN, at, z); }
MissionItem landItem(std::uint8_t frame = 6) { return item(mav::kCmdNavLand, 0, 0, 0, kNaN, {24.3, 121.3}, 0, frame); }
// Frame 2 with zero coordinates and altitude is the form the PX4 encoding gives a return item,
// which has no position of its own.
MissionItem rtlItem(double z = 0.0) { return item(mav::kCmdNavReturnToLaunch, 0, 0, 0, 0, {0, 0}, z, 2); }

// A plan that uses every field the items carry.
MissionPlan richPlan() {
    const CameraSettings gimbalAndMode = kDefaultCameraSettings.copyWith(
        {.action = CameraAction::takePhotosByTime, .photoIntervalS = 3.0, .setMode = true, .mode = CameraMode::survey,
         .setGimbal = true, .gimbalPitchDeg = -45.0, .gimbalYawDeg = 20.0});
    // The update calls count along the flight: 0 is the take-off, 1 to 3 are the waypoints, 4 is
    // the landing and 5 is the return home. The calls that add points must therefore come before
    // those that update them.
    MissionPlan plan = MissionPlan::empty()
                           .placeTakeoff(kTakeoff)
                           .addWaypoint({24.1, 121.1})
                           .addWaypoint({24.2, 121.2})
                           .addWaypoint({24.25, 121.25})
                           .placeLanding({24.3, 121.3})
                           .addReturnHome()
                           .updateAltitude(0, 25.0)
                           .updateUseSpeed(0, true)
                           .updateSpeed(0, 7.0)
                           .updateCamera(0, kDefaultCameraSettings.copyWith({.action = CameraAction::startVideo}))
                           .updateUseSpeed(1, true)
                           .updateSpeed(1, 9.0)
                           .updateHold(1, 3.0)
                           .updateYaw(1, -90.0)
                           .updateCamera(1, gimbalAndMode)
                           .updateDelay(1, 12.0)
                           .updateKind(2, MissionPointKind::loiter)
                           .updateLoiterRadius(2, 40.0)
                           .updateLoiterDirection(2, true)
                           .updateHold(2, 20.0)
                           .updateCamera(2, kDefaultCameraSettings.copyWith({.action = CameraAction::stopTakingPhotos}))
                           .updateCamera(3, kDefaultCameraSettings.copyWith(
                                                {.action = CameraAction::takePhotosByDistance, .photoDistanceM = 15.0}))
                           .updateAltitude(4, -2.0)
                           .updateUseSpeed(4, true)
                           .updateSpeed(4, 3.0)
                           .updateAltitude(5, 70.0);
    // Set directly on the landing, which exists since placeLanding() ran. The four values differ,
    // so a field swapped on one side of the conversion shows up when the plan is read back.
    plan.landing->frame = 3;
    plan.landing->param1 = 8.0;
    plan.landing->param2 = 2.0;
    plan.landing->yawDeg = 45.0;
    return plan;
}

}  // namespace

TEST(MissionItemCodec, Px4PlanGivesTakeoffWaypointsAndReturn) {
    const auto items = missionPlanToItems(simplePlan(), false);
    ASSERT_EQ(items.size(), 4u);
    // 22 is the take-off, 16 a waypoint and 20 the return home.
    EXPECT_EQ(commandsOf(items), (std::vector<std::uint16_t>{22, 16, 16, 20}));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].seq, i);
        // Exactly one item is marked current: the first, where the mission starts.
        EXPECT_EQ(items[i].current, i == 0);
        EXPECT_TRUE(items[i].autocontinue);
    }
    EXPECT_EQ(items[0].frame, 6);
    EXPECT_EQ(items[0].z, 30.0);
    EXPECT_TRUE(std::isnan(items[0].param4));
    EXPECT_EQ(items[1].x, 24.1);
    EXPECT_TRUE(std::isnan(items[1].param4));  // no yaw
    // The PX4 return item carries no altitude: zero in frame 2, whatever the plan says.
    EXPECT_EQ(items[3].frame, 2);
    EXPECT_EQ(items[3].z, 0.0);
}

TEST(MissionItemCodec, ArduPilotPlanStartsWithHomePlaceholder) {
    const auto items = missionPlanToItems(simplePlan(), true);
    ASSERT_EQ(items.size(), 5u);
    // The home entry is itself a waypoint item (16), which moves the rest of the list up by one:
    // four items become five.
    EXPECT_EQ(commandsOf(items), (std::vector<std::uint16_t>{16, 22, 16, 16, 20}));
    // The current mark sits on the home entry here, not on the take-off.
    EXPECT_TRUE(items[0].current);
    EXPECT_FALSE(items[1].current);
    // Home is filled in from the take-off's position and altitude.
    EXPECT_EQ(items[0].x, kTakeoff.latitude);
    EXPECT_EQ(items[0].y, kTakeoff.longitude);
    EXPECT_EQ(items[0].z, 30.0);
    // Unlike in the PX4 form, the return item carries the plan's return altitude, so it needs
    // frame 6, where z is a height above home.
    EXPECT_EQ(items[4].frame, 6);
    EXPECT_EQ(items[4].z, 30.0);
    // An empty plan gives no items at all; not even a home entry may be sent for it.
    EXPECT_TRUE(missionPlanToItems(MissionPlan::empty(), true).empty());
    EXPECT_TRUE(missionPlanToItems(MissionPlan::empty(), false).empty());
}

TEST(MissionItemCodec, PointItemsComeInFlightOrder) {
    MissionPlan plan = MissionPlan::empty().placeTakeoff(kTakeoff).addWaypoint({24.1, 121.1});
    plan = plan.updateUseSpeed(1, true)
               .updateCamera(1, kDefaultCameraSettings.copyWith({.action = CameraAction::takePhotosByTime,
                                                                 .photoIntervalS = 2.0,
                                                                 .setMode = true,
                                                                 .setGimbal = true}))
               .updateDelay(1, 5.0);
    const auto items = missionPlanToItems(plan, false);
    // The speed change (178) comes before its waypoint (16) because it has to apply to the leg
    // towards that point. The gimbal (205), camera mode (530) and photo (2000) items follow the
    // waypoint, and the delay (93) comes last, so the camera is set up before the wait. The
    // decoder relies on this order to assign items to points.
    EXPECT_EQ(commandsOf(items), (std::vector<std::uint16_t>{22, 178, 16, 205, 530, 2000, 93}));
    for (std::size_t i = 1; i < items.size(); ++i) {
        EXPECT_FALSE(items[i].current);
        // Of the items after the take-off, only the waypoint has a position, so it alone uses
        // frame 6; the others use 2.
        EXPECT_EQ(items[i].frame, items[i].command == 16 ? 6 : 2) << i;
    }
    EXPECT_EQ(items[1].param1, 1.0);
    // 5 m/s is the default speed, since the plan merely switched its use on. The -1 after it
    // leaves the throttle unchanged.
    EXPECT_EQ(items[1].param2, 5.0);
    EXPECT_EQ(items[1].param3, -1.0);
    EXPECT_EQ(items[3].z, 2.0);  // mount mode: MAVLink targeting
    EXPECT_EQ(items[6].param1, 5.0);
    // The delay is given as 5 seconds; -1 marks the time-of-day fields as unused.
    EXPECT_EQ(items[6].param2, -1.0);
}

TEST(MissionItemCodec, LoiterDirectionTravelsAsTheSignOfTheRadius) {
    for (bool ccw : {false, true}) {
        const MissionPlan plan = MissionPlan::empty()
                                     .placeTakeoff(kTakeoff)
                                     .addWaypoint({24.1, 121.1})
                                     .updateKind(1, MissionPointKind::loiter)
                                     .updateLoiterRadius(1, 40.0)
                                     .updateLoiterDirection(1, ccw);
        const auto items = missionPlanToItems(plan, false);
        ASSERT_EQ(items.at(1).command, 19);
        // A 40 m loiter is sent as 40 when clockwise and as -40 when counterclockwise, so the
        // decoder must split the value into size and direction again.
        EXPECT_EQ(items[1].param3, ccw ? -40.0 : 40.0);
        EXPECT_EQ(missionItemsToPlan(items, false), plan);

        // Zero has no usable sign, so the direction is lost and reads back as clockwise in both
        // rounds of the loop. The update returns a new plan and leaves the original unchanged.
        const MissionPlan zero = plan.updateLoiterRadius(1, 0.0);
        EXPECT_FALSE(missionItemsToPlan(missionPlanToItems(zero, false), false).waypoints[0].loiterCounterClockwise);
    }
}

TEST(MissionItemCodec, ArduPilotFormReadsBackUnchanged) {
    const MissionPlan plan = richPlan();
    EXPECT_EQ(missionItemsToPlan(missionPlanToItems(plan, true), true), plan);

    // The plan returns at 70 m, but the PX4 form reads back with the default of 30 m. That is the
    // one field allowed to differ.
    MissionPlan px4 = plan;
    px4.returnAltitudeM = 30.0;  // PX4 does not carry the return altitude
    EXPECT_EQ(missionItemsToPlan(missionPlanToItems(plan, false), false), px4);
}

// A plan without take-off (read from a vehicle or file) still keeps its first route point on
// ArduPilot, which takes seq 0 as home.
TEST(MissionItemCodec, ArduPilotAlwaysReservesHome) {
    MissionPlan rover;
    // Filled in directly, without a take-off that the home entry could be copied from.
    rover.waypoints = {MissionPoint::at({24.1, 121.1}, 10.0), MissionPoint::at({24.2, 121.2}, 10.0)};
    const auto items = missionPlanToItems(rover, true);
    // Two points give three items: the extra entry takes index 0, the point at 24.1 moves to index
    // 1, and decoding drops index 0 again.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(commandsOf(items), (std::vector<std::uint16_t>{16, 16, 16}));
    EXPECT_TRUE(items[0].current);
    EXPECT_EQ(items[1].x, 24.1);
    EXPECT_EQ(missionItemsToPlan(items, true), rover);

    EXPECT_EQ(missionItemsToPlan(missionPlanToItems(rover, false), false), rover);
}

TEST(MissionItemCodec, DownloadedHomeIsNeverAWaypoint) {
    // An ArduPilot rover mission: home at seq 0, no take-off anywhere.
    const std::vector<MissionItem> rover{waypointItem({1.0, 1.0}, 0.0), waypointItem({24.1, 121.1}),
                                         waypointItem({24.2, 121.2})};
    // Three alike waypoint items give two waypoints: in the ArduPilot form the first entry is
    // dropped for its place in the list, not for its content.
    const MissionPlan plan = missionItemsToPlan(rover, true);
    EXPECT_FALSE(plan.takeoff);
    ASSERT_EQ(plan.waypoints.size(), 2u);
    EXPECT_EQ(plan.waypoints[0].position, (GeoCoordinate{24.1, 121.1}));

    // Without the ArduPilot form a first waypoint stays a route point unless a take-off follows.
    EXPECT_EQ(missionItemsToPlan(rover, false).waypoints.size(), 3u);
    const std::vector<MissionItem> homeThenTakeoff{waypointItem({1.0, 1.0}), takeoffItem(), waypointItem({24.1, 121.1})};
    // Of three items one waypoint is left: the leading one is skipped as home and the take-off
    // goes into its own field.
    const MissionPlan skipped = missionItemsToPlan(homeThenTakeoff, false);
    EXPECT_TRUE(skipped.takeoff);
    EXPECT_EQ(skipped.waypoints.size(), 1u);
}

TEST(MissionItemCodec, DecodeErrorsNameTheOffendingItem) {
    struct Case {
        std::vector<MissionItem> items;
        const char* text;
    };
    // Three landings that differ from a valid one in a single value. An infinite yaw is refused
    // although a NaN yaw is allowed; altitude and the second parameter must be finite.
    MissionItem infiniteYaw = landItem();
    infiniteYaw.param4 = kInf;
    MissionItem nanAltitude = landItem();
    nanAltitude.z = kNaN;
    MissionItem nanParam2 = landItem();
    nanParam2.param2 = kNaN;
    // Each list breaks one rule. A plan holds at most one landing and one return home, both need a
    // take-off, the landing comes before the return, and no route point or take-off may follow
    // either. An item that does not fit is reported and not moved.
    const Case cases[] = {
        {{takeoffItem(), waypointItem({1, 1}), landItem(), takeoffItem()}, "takeoff item follows landing or return-home"},
        {{takeoffItem(), rtlItem(), takeoffItem()}, "takeoff item follows landing or return-home"},
        {{takeoffItem(), waypointItem({1, 1}), rtlItem(), waypointItem({2, 2})}, "waypoint follows landing or return-home"},
        {{takeoffItem(), landItem(), item(mav::kCmdNavLoiterTime)}, "waypoint follows landing or return-home"},
        {{waypointItem({1, 1}), landItem()}, "landing item has no takeoff"},
        {{takeoffItem(), rtlItem(), landItem()}, "return-home item precedes landing"},
        {{takeoffItem(), landItem(), landItem()}, "mission has more than one landing item"},
        {{waypointItem({1, 1}), rtlItem()}, "return-home item has no takeoff"},
        {{takeoffItem(), rtlItem(), rtlItem()}, "mission has more than one return-home item"},
        {{takeoffItem(), landItem(1)}, "landing frame 1 cannot be kept"},
        {{takeoffItem(), landItem(2)}, "landing frame 2 cannot be kept"},
        {{takeoffItem(), infiniteYaw}, "landing altitude or control parameter is not finite"},
        {{takeoffItem(), nanAltitude}, "landing altitude or control parameter is not finite"},
        {{takeoffItem(), nanParam2}, "landing altitude or control parameter is not finite"},
    };
    for (const Case& c : cases) {
        // The exception is caught by hand because its text is compared as well. A missing
        // exception is recorded as a failure, and the remaining cases still run.
        try {
            missionItemsToPlan(c.items, false);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const MissionNotRepresentableException& e) {
            EXPECT_EQ(e.detail(), QString::fromUtf8(c.text));
        }
    }
    // The landing frames that can be kept, and a NaN yaw (not set).
    for (std::uint8_t frame : {0, 3, 5, 6, 10, 11}) {
        // These are all global frames, which differ in their altitude reference. The frame is kept
        // as received: converting it without adjusting the altitude would change the landing
        // height.
        EXPECT_EQ(missionItemsToPlan({takeoffItem(), landItem(frame)}, false).landing->frame, frame);
    }
    // The default landing item has a NaN yaw, which becomes an empty value and not a heading.
    EXPECT_FALSE(missionItemsToPlan({takeoffItem(), landItem()}, false).landing->yawDeg);
}

// Real autopilots send an unset position (INT32_MAX, read as NaN) for "take off or land
// here": no such coordinate may reach a plan, so the list is refused, in both forms.
TEST(MissionItemCodec, AnUnsetPositionIsRefusedNotKept) {
    const GeoCoordinate unset{kNaN, kNaN};
    MissionItem landHere = landItem();
    landHere.x = kNaN;
    landHere.y = kNaN;
    // One valid coordinate is not enough; both must be finite.
    MissionItem halfSet = waypointItem({24.1, kInf});
    struct Case {
        std::vector<MissionItem> items;
        const char* text;
    };
    const Case cases[] = {
        {{takeoffItem(), waypointItem({24.1, 121.1}), waypointItem({24.2, 121.2}), landHere},
         "landing position is not set"},
        {{takeoffItem(unset), waypointItem({24.1, 121.1}), rtlItem()}, "takeoff position is not set"},
        {{takeoffItem(), halfSet}, "waypoint position is not set"},
    };
    for (const Case& c : cases) {
        for (bool arduPilot : {false, true}) {
            // The ArduPilot form discards its first entry, so one is put in front. Otherwise the
            // case's own take-off would be taken for home and a different error could appear.
            std::vector<MissionItem> items = c.items;
            if (arduPilot) items.insert(items.begin(), waypointItem(unset));  // an unset home is skipped
            try {
                missionItemsToPlan(items, arduPilot);
                ADD_FAILURE() << "no error for " << c.text;
            } catch (const MissionNotRepresentableException& e) {
                EXPECT_EQ(e.detail(), QString::fromUtf8(c.text));
            }
        }
    }
}

// A route point ahead of the take-off would fly after it once decoded and re-uploaded.
TEST(MissionItemCodec, APointAheadOfTheTakeoffIsRefusedNotReordered) {
    // A plan keeps its take-off apart from the waypoints and encodes it first, so it has no way to
    // express a point flown before it. The first entry can pass as home, but the second cannot.
    const std::vector<MissionItem> arduPilot{waypointItem({1.0, 1.0}), waypointItem({24.1, 121.1}), takeoffItem(),
                                             waypointItem({24.2, 121.2})};
    for (bool form : {true, false}) {
        try {
            missionItemsToPlan(arduPilot, form);
            ADD_FAILURE() << "reordered in form " << form;
        } catch (const MissionNotRepresentableException& e) {
            EXPECT_EQ(e.detail(), QStringLiteral("waypoint precedes takeoff"));
        }
    }
    // Home alone ahead of the take-off is still skipped in both forms.
    const std::vector<MissionItem> home{waypointItem({1.0, 1.0}), takeoffItem(), waypointItem({24.2, 121.2})};
    EXPECT_EQ(missionItemsToPlan(home, true).waypoints.size(), 1u);
    EXPECT_EQ(missionItemsToPlan(home, false).waypoints.size(), 1u);
}

TEST(MissionItemCodec, HarmlessItemsAreDroppedOnDownload) {
    const CameraSettings photo = kDefaultCameraSettings.copyWith({.action = CameraAction::takePhoto});
    // The third parameter is the number of images: 1 asks for a single photo, which a point can
    // hold.
    const MissionItem photoItem = item(mav::kCmdImageStartCapture, 0, 0, 1, 1, {0, 0}, 0, 2);
    // A plain delay: 7 seconds, with the time-of-day fields at -1. The variant with 5 in the
    // second parameter is dropped.
    const MissionItem delay = item(mav::kCmdNavDelay, 7, -1, -1, -1, {0, 0}, 0, 2);
    const std::vector<MissionItem> items{
        photoItem,                                 // before any navigation item: dropped
        takeoffItem(),
        delay,                                     // after the take-off: dropped
        item(mav::kCmdDoJump, 1, 3),               // unknown to a plan: dropped
        waypointItem({24.1, 121.1}, 0.0),          // z 0 reads as 30
        delay,
        item(mav::kCmdNavDelay, 7, 5, -1, -1),     // not plain seconds: dropped
        photoItem,
        item(mav::kCmdImageStartCapture, 2, 0, 1), // parameters a point cannot hold: dropped
        takeoffItem({24.2, 121.2}),                // a second take-off is a route point
        landItem(),
        photoItem,                                 // after the landing: dropped
        rtlItem(0.0),
    };
    const MissionPlan plan = missionItemsToPlan(items, false);
    ASSERT_TRUE(plan.takeoff);
    // Neither the photo before the take-off nor the delay after it has reached the take-off.
    EXPECT_EQ(plan.takeoff->camera, kDefaultCameraSettings);
    EXPECT_FALSE(plan.takeoff->delayS);
    // The two points are the waypoint at 24.1 and the second take-off at 24.2.
    ASSERT_EQ(plan.waypoints.size(), 2u);
    EXPECT_EQ(plan.waypoints[0].altitudeM, 30.0);
    // The delay item that could not be kept followed this one and must not replace its 7 seconds.
    // The same holds for the photo item below.
    EXPECT_EQ(plan.waypoints[0].delayS, 7.0);
    EXPECT_EQ(plan.waypoints[0].camera, photo);
    // The second take-off equals a plain point at 30 m, which also shows that the photo after the
    // landing was not attached to it.
    EXPECT_EQ(plan.waypoints[1], MissionPoint::at({24.2, 121.2}, 30.0));
    EXPECT_TRUE(plan.landing);
    EXPECT_TRUE(plan.hasReturnHome);
    // A return item with altitude 0 reads as the default of 30 m, as the waypoint with z 0 does.
    EXPECT_EQ(plan.returnAltitudeM, 30.0);
    // An empty list is an empty plan in both forms and not an error, even though the ArduPilot
    // form expects a home entry.
    EXPECT_EQ(missionItemsToPlan({}, false), MissionPlan::empty());
    EXPECT_EQ(missionItemsToPlan({}, true), MissionPlan::empty());
}

TEST(MissionItemCodec, SpeedsApplyToTheNextNavigationItemWhenAVehicleCanFlyThem) {
    // The speed travels in the second parameter.
    auto speed = [](double mps) { return item(mav::kCmdDoChangeSpeed, 1, mps, -1, 0, {0, 0}, 0, 2); };
    // Of the two speeds ahead of the take-off the later one, 6, wins. Infinity, -3 and NaN cannot
    // be flown and are ignored without an error. The 8 stands before the return home, and none of
    // the waypoints picks it up.
    const MissionPlan plan = missionItemsToPlan(
        {speed(4), speed(6), takeoffItem(), speed(kInf), waypointItem({1, 1}), speed(-3), waypointItem({2, 2}),
         speed(kNaN), waypointItem({3, 3}), speed(8), rtlItem(), },
        false);
    EXPECT_TRUE(plan.takeoff->useSpeed);
    EXPECT_EQ(plan.takeoff->speedMps, 6.0);
    // The waypoints stay at the unused default of 5, so the take-off's 6 is not carried on to
    // later points either.
    for (const MissionPoint& p : plan.waypoints) {
        EXPECT_FALSE(p.useSpeed);
        EXPECT_EQ(p.speedMps, 5.0);
    }
}

TEST(MissionItemCodec, CameraItemsReadBackOrAreRefused) {
    const CameraSettings base;
    struct Case {
        int command;
        // A parameter may be missing altogether, which is accepted in places where the value is
        // not needed, as NaN is.
        std::optional<double> p1, p2, p3;
        // Empty means that the item is refused: it says something the camera settings cannot hold.
        std::optional<CameraSettings> expected;
    };
    // The rows pair accepted and refused values of a command. A photo interval of 2.5 s is kept
    // but 0.5 s is refused, and a camera mode of 1 is video while 1.5 and 3 are no modes. For
    // command 206 a distance of 15 needs a 1 in the third parameter, whereas a distance of 0 means
    // stop.
    const Case cases[] = {
        {205, -30, 0, 90, base.copyWith({.setGimbal = true, .gimbalPitchDeg = -30, .gimbalYawDeg = 90})},
        {205, -30, 1, 90, std::nullopt},
        {205, 10, 0, 0, std::nullopt},  // pitch out of range
        {206, 15, std::nullopt, 1, base.copyWith({.action = CameraAction::takePhotosByDistance, .photoDistanceM = 15})},
        {206, 0, 0, 0, base.copyWith({.action = CameraAction::stopTakingPhotos})},
        {206, 15, 0, 0, std::nullopt},
        {530, 0, 1, kNaN, base.copyWith({.setMode = true, .mode = CameraMode::video})},
        {530, 0, 1.5, 0, std::nullopt},
        {530, 0, 3, 0, std::nullopt},
        {2000, 0, 0, 1, base.copyWith({.action = CameraAction::takePhoto})},
        {2000, 0, 2.5, 0, base.copyWith({.action = CameraAction::takePhotosByTime, .photoIntervalS = 2.5})},
        {2000, 0, 0.5, 0, std::nullopt},
        {2000, kInf, 0, 1, std::nullopt},
        {2001, 0, kNaN, kNaN, base.copyWith({.action = CameraAction::stopTakingPhotos})},
        {2500, std::nullopt, 5, kNaN, base.copyWith({.action = CameraAction::startVideo})},
        {2501, 0, 0, 0, base.copyWith({.action = CameraAction::stopVideo})},
        {2501, 1, 0, 0, std::nullopt},
        {203, 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applyCameraItem(base, c.command, c.p1, c.p2, c.p3), c.expected) << c.command;
    }
}

TEST(MissionItemCodec, EveryCameraActionReadsBackFromItsItems) {
    for (CameraAction action : {CameraAction::none, CameraAction::takePhoto, CameraAction::takePhotosByTime,
                                CameraAction::takePhotosByDistance, CameraAction::stopTakingPhotos,
                                CameraAction::startVideo, CameraAction::stopVideo}) {
        const CameraSettings camera = kDefaultCameraSettings.copyWith({.action = action});
        // Starts from fresh settings and applies the items one after another, each on the result
        // of the last, so the items together must carry the whole action.
        CameraSettings read;
        for (const CameraItem& c : cameraItemsOf(camera)) {
            // value() throws if an item made by the encoder is refused by the decoder, which fails
            // the test.
            read = applyCameraItem(read, c.command, c.p1, c.p2, c.p3).value();
        }
        EXPECT_EQ(read, camera) << static_cast<int>(action);
    }
    // Stopping takes two items. Reading both still ends in the one stop action, as the loop has
    // just shown.
    EXPECT_EQ(cameraItemsOf(kDefaultCameraSettings.copyWith({.action = CameraAction::stopTakingPhotos})).size(), 2u);
}

TEST(MissionItemCodec, WaypointNumbersCountPx4Items) {
    const MissionPlan plain = MissionPlan::empty()
                                  .placeTakeoff(kTakeoff)
                                  .addWaypoint({24.1, 121.1})
                                  .addWaypoint({24.2, 121.2})
                                  .addWaypoint({24.3, 121.3});
    // The numbers count from 1: the take-off is 1, so the first waypoint is 2, although its item
    // has sequence number 1.
    EXPECT_EQ(missionWaypointSequences(plain), (std::vector<int>{2, 3, 4}));
    // The speed change adds an item ahead of the first waypoint: take-off 1, speed 2, waypoint 3,
    // and the later points move up by one. A loiter takes the place of the waypoint item and
    // shifts nothing.
    const MissionPlan busy = plain.updateUseSpeed(1, true).updateKind(3, MissionPointKind::loiter);
    EXPECT_EQ(missionWaypointSequences(busy), (std::vector<int>{3, 4, 5}));
}
