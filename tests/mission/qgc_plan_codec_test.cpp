/*
 * Checks the conversion between a MissionPlan and plan-file JSON in both directions. One fixed
 * plan and its exact text anchor the suite: the writer must produce that text, and the reader must
 * turn it back into an equal plan. The refusal tables mainly edit a fresh copy of that pair and
 * expect a QgcPlanException with a given problem and detail. Other tests write small plans and
 * read them back, so a lost field shows up as inequality. Item positions come from an enum that
 * mirrors the reference text, so plan, text and enum have to change together.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "mission/qgc_plan_codec.h"
#include "printers.h"

using namespace kestrix;
using ojson = nlohmann::ordered_json;

namespace {

// Take-off; a route point with its own speed, photos every 2 s and a 5 s delay; a
// counter-clockwise loiter point; a landing; and the return home.
MissionPlan referencePlan() {
    // The landing lies 0.0001 degrees of longitude from the takeoff, so mixing up the two
    // positions would change the text.
    MissionPlan plan = MissionPlan::empty()
                           .placeTakeoff({25.0339, 121.5645})
                           .addWaypoint({25.035, 121.566})
                           .addWaypoint({25.0361, 121.5672})
                           .placeLanding({25.0339, 121.5646})
                           .addReturnHome();
    MissionPoint& first = plan.waypoints[0];
    // A speed is written just for a point that has useSpeed set. It becomes a separate command 178
    // item ahead of this waypoint's own item, while the camera and delay settings below become
    // items 2000 and 93 behind it.
    first.useSpeed = true;
    first.speedMps = 8.5;
    first.camera = first.camera.copyWith({.action = CameraAction::takePhotosByTime, .photoIntervalS = 2.0});
    first.delayS = 5.0;
    MissionPoint& loiter = plan.waypoints[1];
    loiter.kind = MissionPointKind::loiter;
    loiter.altitudeM = 45.5;
    loiter.holdS = 12.5;
    loiter.loiterRadiusM = 40.0;
    // The direction is carried in the sign of the radius: 40.0 counter-clockwise is written as
    // -40.0 in the third param.
    loiter.loiterCounterClockwise = true;
    return plan;
}

// Exact output expected for referencePlan. Spelling counts as well as values: 0 against 0.0, key
// order, indent and the final line feed are all compared. A speed item comes before the point it
// belongs to, while camera and delay items follow theirs, and doJumpId counts the items from 1.
// Point items hold the position in params 5 and 6 and the altitude in param 7; where an item also
// has Altitude, both carry the same number, such as 45.5 for the loiter point.
const std::string kReferenceText = R"plan(
{
    "fileType": "Plan",
    "geoFence": {
        "circles": [],
        "polygons": [],
        "version": 2
    },
    "groundStation": "Norvale Kestrix",
    "mission": {
        "cruiseSpeed": 15,
        "firmwareType": 12,
        "globalPlanAltitudeMode": 1,
        "hoverSpeed": 5,
        "items": [
            {
                "AMSLAltAboveTerrain": null,
                "Altitude": 30.0,
                "AltitudeMode": 1,
                "autoContinue": true,
                "command": 22,
                "doJumpId": 1,
                "frame": 3,
                "params": [
                    0,
                    0,
                    0,
                    null,
                    25.0339,
                    121.5645,
                    30.0
                ],
                "type": "SimpleItem"
            },
            {
                "AMSLAltAboveTerrain": null,
                "Altitude": 0.0,
                "AltitudeMode": 1,
                "autoContinue": true,
                "command": 178,
                "doJumpId": 2,
                "frame": 2,
                "params": [
                    1,
                    8.5,
                    -1.0,
                    0,
                    0,
                    0,
                    0
                ],
                "type": "SimpleItem"
            },
            {
                "AMSLAltAboveTerrain": null,
                "Altitude": 30.0,
                "AltitudeMode": 1,
                "autoContinue": true,
                "command": 16,
                "doJumpId": 3,
                "frame": 3,
                "params": [
                    0.0,
                    0,
                    0,
                    null,
                    25.035,
                    121.566,
                    30.0
                ],
                "type": "SimpleItem"
            },
            {
                "autoContinue": true,
                "command": 2000,
                "doJumpId": 4,
                "frame": 2,
                "params": [
                    0.0,
                    2.0,
                    0.0,
                    null,
                    0,
                    0,
                    0.0
                ],
                "type": "SimpleItem"
            },
            {
                "autoContinue": true,
                "command": 93,
                "doJumpId": 5,
                "frame": 2,
                "params": [
                    5.0,
                    -1.0,
                    -1.0,
                    -1.0,
                    0,
                    0,
                    0
                ],
                "type": "SimpleItem"
            },
            {
                "AMSLAltAboveTerrain": null,
                "Altitude": 45.5,
                "AltitudeMode": 1,
                "autoContinue": true,
                "command": 19,
                "doJumpId": 6,
                "frame": 3,
                "params": [
                    12.5,
                    0,
                    -40.0,
                    null,
                    25.0361,
                    121.5672,
                    45.5
                ],
                "type": "SimpleItem"
            },
            {
                "AMSLAltAboveTerrain": null,
                "Altitude": 0.0,
                "AltitudeMode": 1,
                "autoContinue": true,
                "command": 21,
                "doJumpId": 7,
                "frame": 6,
                "params": [
                    0.0,
                    0.0,
                    0,
                    null,
                    25.0339,
                    121.5646,
                    0.0
                ],
                "type": "SimpleItem"
            },
            {
                "autoContinue": true,
                "command": 20,
                "doJumpId": 8,
                "frame": 2,
                "params": [
                    0,
                    0,
                    0,
                    0,
                    0,
                    0,
                    30.0
                ],
                "type": "SimpleItem"
            }
        ],
        "plannedHomePosition": [
            25.0339,
            121.5645,
            0
        ],
        "vehicleType": 2,
        "version": 2
    },
    "rallyPoints": {
        "points": [],
        "version": 2
    },
    "version": 1
}
)plan";

// The reference text (without the leading line feed of the literal) parsed for editing.
ojson referenceJson() { return ojson::parse(kReferenceText.substr(1)); }

// Parses a new copy of the reference text for each call, so one case cannot affect another, then
// applies edit and prints the result. The ordered JSON type keeps the keys in file order.
std::string edited(const std::function<void(ojson&)>& edit) {
    ojson root = referenceJson();
    edit(root);
    return root.dump(4);
}

// Returns a reference into root, so changes made through it reach the document that edited prints.
ojson& items(ojson& root) { return root["mission"]["items"]; }

// Indexes of the reference items.
enum { kTakeoff, kSpeed, kWaypoint, kCamera, kDelay, kLoiter, kLand, kReturn };

// Writes with the PX4 firmware code whatever the caller tests, then reads that text. Comparing the
// result with plan finds a field that one direction drops, but not a mistake both directions
// share; the byte comparison with the reference text can show that.
MissionPlan roundTrip(const MissionPlan& plan) {
    return missionPlanFromQgcPlan(missionPlanToQgcPlan(plan, kQgcFirmwarePx4));
}

}  // namespace

TEST(QgcPlanCodec, WritesTheReferencePlanByteForByte) {
    // substr(1) drops the line feed after the literal's opening delimiter. The one before the
    // closing delimiter stays, so the writer has to end its text with a line feed.
    EXPECT_EQ(missionPlanToQgcPlan(referencePlan(), kQgcFirmwarePx4).toStdString(), kReferenceText.substr(1));
}

TEST(QgcPlanCodec, ReadsTheReferenceTextBackToThePlan) {
    // The leading line feed stays in, since JSON allows it as whitespace. For equality the reader
    // has to fold the separate speed, camera and delay items back into the first waypoint.
    EXPECT_EQ(missionPlanFromQgcPlan(QString::fromStdString(kReferenceText)), referencePlan());
}

TEST(QgcPlanCodec, TakeoffOnlyPlanIsOneTakeoffItem) {
    const MissionPlan plan = MissionPlan::empty().placeTakeoff({-33.5, 151.25});
    const ojson root = ojson::parse(missionPlanToQgcPlan(plan, kQgcFirmwareArduPilot).toStdString());
    // The firmware argument reaches the file as firmwareType: 3 here, 12 for PX4 in the reference
    // text.
    EXPECT_EQ(root["mission"]["firmwareType"], 3);
    // A wrong count stops the test here, because indexing an absent element of a const JSON array
    // is undefined.
    ASSERT_EQ(root["mission"]["items"].size(), 1u);
    EXPECT_EQ(root["mission"]["items"][0]["command"], 22);
    EXPECT_EQ(root["mission"]["items"][0]["doJumpId"], 1);
    EXPECT_EQ(roundTrip(plan), plan);
}

TEST(QgcPlanCodec, SpeedOfAPointWithoutOwnSpeedIsNotWritten) {
    MissionPlan plan = MissionPlan::empty().placeTakeoff({1, 2}).addWaypoint({1.001, 2.001});
    plan.waypoints[0].speedMps = 7.0;
    const ojson root = ojson::parse(missionPlanToQgcPlan(plan, kQgcFirmwarePx4).toStdString());
    // useSpeed is off, so 7.0 is stored but inactive. The two items are takeoff and waypoint; a
    // written speed would make three.
    EXPECT_EQ(root["mission"]["items"].size(), 2u);
    // The 7.0 is gone after a round trip and the reader fills in 5.0, so comparing whole plans
    // would fail here.
    EXPECT_EQ(roundTrip(plan).waypoints[0].speedMps, 5.0);
}

TEST(QgcPlanCodec, LandingAltitudeModeFollowsItsFrame) {
    struct Case {
        int frame;
        int altitudeMode;
    };
    // Two frames share each mode: 0 and 5 give 2, 3 and 6 give 1, 10 and 11 give 4. The round trip
    // has to restore the exact frame, which the mode alone does not determine.
    for (const Case c : {Case{0, 2}, Case{3, 1}, Case{5, 2}, Case{6, 1}, Case{10, 4}, Case{11, 4}}) {
        SCOPED_TRACE(c.frame);
        MissionPlan plan = MissionPlan::empty().placeTakeoff({1, 2}).addWaypoint({1.001, 2.001}).placeLanding({1, 2.002});
        plan.landing->frame = c.frame;
        // A landing may lie below zero, whereas the writer refuses a takeoff altitude of 0.0 and a
        // return altitude of -1.0.
        plan.landing->altitudeM = -12.25;
        plan.landing->param1 = 15.0;
        plan.landing->yawDeg = 90.0;
        plan.landing->useSpeed = true;
        plan.landing->speedMps = 2.5;
        const ojson root = ojson::parse(missionPlanToQgcPlan(plan, kQgcFirmwarePx4).toStdString());
        // No return home is added and the landing's speed item goes in front of it, so the last
        // item is the landing.
        EXPECT_EQ(root["mission"]["items"].back()["AltitudeMode"], c.altitudeMode);
        EXPECT_EQ(roundTrip(plan), plan);
    }
}

TEST(QgcPlanCodec, CameraSettingsOfEveryKindComeBack) {
    const CameraSettings base = kDefaultCameraSettings;
    const CameraSettings cases[] = {
        base.copyWith({.action = CameraAction::takePhoto}),
        base.copyWith({.action = CameraAction::takePhotosByTime, .photoIntervalS = 3.0}),
        base.copyWith({.action = CameraAction::takePhotosByDistance, .photoDistanceM = 12.5}),
        base.copyWith({.action = CameraAction::stopTakingPhotos}),
        base.copyWith({.action = CameraAction::startVideo}),
        base.copyWith({.action = CameraAction::stopVideo}),
        base.copyWith({.setMode = true, .mode = CameraMode::survey}),
        base.copyWith({.setGimbal = true, .gimbalPitchDeg = -45.0, .gimbalYawDeg = 30.0}),
    };
    for (const CameraSettings& camera : cases) {
        // The last two cases leave action at its default, so the trace shows the same number for
        // both.
        SCOPED_TRACE(static_cast<int>(camera.action));
        MissionPlan plan = MissionPlan::empty().placeTakeoff({1, 2}).addWaypoint({1.001, 2.001});
        // Camera items follow their point in the file, so the takeoff's lie between the two
        // points. The reader has to give them to the point before them, not to the one after.
        plan.takeoff->camera = camera;
        plan.waypoints[0].camera = camera;
        EXPECT_EQ(roundTrip(plan), plan);
    }
}

TEST(QgcPlanCodec, EveryCameraItemOfOnePointComesBack) {
    MissionPlan plan = MissionPlan::empty().placeTakeoff({1, 2}).addWaypoint({1.001, 2.001});
    // Action, mode and gimbal may share one point; it is a second setting of the same kind that
    // the reader refuses. The gimbal yaw keeps its default and has to survive too.
    plan.waypoints[0].camera = kDefaultCameraSettings.copyWith({.action = CameraAction::stopTakingPhotos,
                                                                .setMode = true,
                                                                .mode = CameraMode::video,
                                                                .setGimbal = true,
                                                                .gimbalPitchDeg = -30.0});
    EXPECT_EQ(roundTrip(plan), plan);
}

TEST(QgcPlanCodec, WritingRefusesValuesTheFileCannotCarry) {
    // NaN compares false with every number, so a check that asks only whether a value is too low
    // or too high would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::function<void(MissionPlan&)> edit;
        const char* detail;
    };
    // A delay of 0.0 is refused although points without a delay are written, so having no delay is
    // a state of its own and not zero. The radius has to come without a sign, because the writer
    // adds the minus itself for a counter-clockwise loiter. Type, radius and delay share one
    // message, so the detail does not tell which of them was refused.
    const Case cases[] = {
        {[](MissionPlan& p) { p = MissionPlan::empty(); }, "plan has no takeoff point"},
        {[](MissionPlan& p) { p.takeoff->altitudeM = 0.0; }, "takeoff position or altitude cannot be written"},
        {[](MissionPlan& p) { p.takeoff->kind = MissionPointKind::loiter; },
         "takeoff type, loiter radius, or delay cannot be written"},
        {[](MissionPlan& p) { p.takeoff->delayS = 3.0; }, "takeoff type, loiter radius, or delay cannot be written"},
        {[](MissionPlan& p) { p.waypoints[1].position.longitude = 180.5; },
         "waypoint position or altitude cannot be written"},
        {[nan](MissionPlan& p) { p.waypoints[0].speedMps = nan; }, "waypoint speed cannot be written"},
        {[](MissionPlan& p) { p.waypoints[0].holdS = -1.0; }, "waypoint hold cannot be written"},
        {[](MissionPlan& p) { p.waypoints[0].delayS = 0.0; }, "waypoint type, loiter radius, or delay cannot be written"},
        {[](MissionPlan& p) { p.waypoints[1].loiterRadiusM = -1.0; },
         "waypoint type, loiter radius, or delay cannot be written"},
        {[](MissionPlan& p) { p.waypoints[0].yawDeg = 180.5; }, "waypoint yaw cannot be written"},
        {[](MissionPlan& p) { p.waypoints[0].camera.photoIntervalS = 0.5; }, "waypoint camera settings cannot be written"},
        {[](MissionPlan& p) { p.landing->frame = 2; }, "landing point cannot be written"},
        {[nan](MissionPlan& p) { p.landing->param1 = nan; }, "landing point cannot be written"},
        {[](MissionPlan& p) {
             // The reference landing has no speed of its own, so it is switched on to make 0.0 a
             // speed that has to be written.
             p.landing->useSpeed = true;
             p.landing->speedMps = 0.0;
         },
         "landing speed cannot be written"},
        {[](MissionPlan& p) { p.returnAltitudeM = -1.0; }, "return altitude cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        // A new plan for each case, because edit changes it in place.
        MissionPlan plan = referencePlan();
        c.edit(plan);
        try {
            missionPlanToQgcPlan(plan, kQgcFirmwarePx4);
            // Records the failure and lets the loop go on to the next case. An exception of
            // another type is not caught here and ends the whole test.
            ADD_FAILURE() << "written";
        } catch (const QgcPlanException& e) {
            EXPECT_EQ(e.problem(), QgcPlanProblem::notRepresentable);
            EXPECT_EQ(e.detail(), c.detail);
        }
    }
}

TEST(QgcPlanCodec, ReadingRefusesWhatAPlanCannotHold) {
    using P = QgcPlanProblem;
    // The problem separates three kinds of refusal: notAPlanFile for text without the structure or
    // value types of a plan, empty for a mission with no items, and notRepresentable for a
    // readable plan with content that a MissionPlan has no place for. The text is complete input,
    // as the edits run while the table is being built.
    struct Case {
        std::string text;
        P problem;
        const char* detail;
    };
    auto e = edited;
    // Some inputs are raw text because edited cannot produce them, such as broken JSON or 1e999:
    // an infinite number in a JSON object would be printed as null. Inserting at begin() + n puts
    // the copy in front of item n. The delay copied to position 1 therefore lands right behind the
    // takeoff, which cannot have one, and the camera item copied to kReturn lands behind the
    // landing.
    const Case cases[] = {
        {R"({"fileType": )", P::notAPlanFile, "plan text is not JSON"},
        {"[]", P::notAPlanFile, "plan root is not an object"},
        {e([](ojson& r) { r["fileType"] = "plan"; }), P::notAPlanFile, "fileType is not Plan"},
        {e([](ojson& r) { r["version"] = 2; }), P::notAPlanFile, "plan version is not 1"},
        {e([](ojson& r) { r["version"] = 1.5; }), P::notAPlanFile, "expected an integer"},
        {e([](ojson& r) { r["version"] = "1"; }), P::notAPlanFile, "expected a number"},
        {e([](ojson& r) { r["mission"]["version"] = 1; }), P::notAPlanFile, "mission version is not 2"},
        {e([](ojson& r) { r["geoFence"] = ojson::array(); }), P::notAPlanFile, "geoFence is not an object"},
        {e([](ojson& r) { r["geoFence"]["circles"] = ojson::object(); }), P::notAPlanFile,
         "geofence circle list is not a list"},
        {e([](ojson& r) { r["geoFence"]["polygons"] = "none"; }), P::notAPlanFile, "geofence polygon list is not a list"},
        {e([](ojson& r) { r["rallyPoints"] = 3; }), P::notAPlanFile, "rallyPoints is not an object"},
        {e([](ojson& r) { r["rallyPoints"]["points"] = ojson::object(); }), P::notAPlanFile,
         "rally point list is not a list"},
        {e([](ojson& r) { r.erase("mission"); }), P::notAPlanFile, "mission is missing"},
        {e([](ojson& r) { r["mission"].erase("items"); }), P::notAPlanFile, "mission items are missing"},
        {e([](ojson& r) { items(r)[kSpeed] = 5; }), P::notAPlanFile, "mission item is not an object"},
        {e([](ojson& r) { items(r)[kWaypoint]["autoContinue"] = "yes"; }), P::notAPlanFile,
         "autoContinue is not a boolean"},
        {e([](ojson& r) { items(r)[kWaypoint]["params"].erase(0); }), P::notAPlanFile, "item params must have 7 values"},
        {e([](ojson& r) { items(r)[kWaypoint]["params"][4] = "25.035"; }), P::notAPlanFile, "expected a number"},
        {e([](ojson& r) { items(r)[kWaypoint]["command"] = 16.5; }), P::notAPlanFile, "expected an integer"},
        {e([](ojson& r) { items(r)[kWaypoint].erase("frame"); }), P::notAPlanFile, "expected an integer"},
        {e([](ojson& r) { items(r) = ojson::array(); }), P::empty, "mission has no items"},
        {e([](ojson& r) { r["geoFence"]["circles"].push_back(ojson::object()); }), P::notRepresentable,
         "geofence circle cannot be kept"},
        {e([](ojson& r) { r["geoFence"]["polygons"].push_back(ojson::array()); }), P::notRepresentable,
         "geofence polygon cannot be kept"},
        {e([](ojson& r) { r["rallyPoints"]["points"].push_back({25.0, 121.0, 10.0}); }), P::notRepresentable,
         "rally point cannot be kept"},
        {e([](ojson& r) { items(r)[kWaypoint]["type"] = "ComplexItem"; }), P::notRepresentable,
         "only SimpleItem missions can be kept"},
        {e([](ojson& r) { items(r)[kWaypoint]["autoContinue"] = false; }), P::notRepresentable,
         "autoContinue false cannot be kept"},
        {R"({"fileType": "Plan", "mission": {"items": [{"type": "SimpleItem", "command": 16, "frame": 3,
            "params": [0, 0, 0, null, 1e999, 2, 30]}]}})",
         P::notRepresentable, "number is not finite"},
        {e([](ojson& r) { items(r)[kWaypoint]["Altitude"] = 50.0; }), P::notRepresentable,
         "Altitude and params altitude disagree"},
        {e([](ojson& r) {
             // Both places have to be cleared: with Altitude alone missing, the reader takes the
             // seventh param, as the acceptance test below shows.
             items(r)[kWaypoint]["Altitude"] = nullptr;
             items(r)[kWaypoint]["params"][6] = nullptr;
         }),
         P::notRepresentable, "item altitude is missing"},
        {e([](ojson& r) { items(r)[kReturn]["AltitudeMode"] = 2; }), P::notRepresentable,
         "return altitude mode cannot be kept"},
        {e([](ojson& r) { items(r)[kWaypoint]["AltitudeMode"] = 2; }), P::notRepresentable,
         "altitude mode does not match the coordinate frame"},
        {e([](ojson& r) { items(r)[kSpeed]["params"][0] = 0; }), P::notRepresentable,
         "speed item is not a ground-speed change"},
        {e([](ojson& r) { items(r)[kSpeed]["params"][1] = nullptr; }), P::notRepresentable,
         "speed item has no ground speed"},
        {e([](ojson& r) { items(r).insert(items(r).begin() + 1, items(r)[kDelay]); }), P::notRepresentable,
         "delay item cannot be kept in this position or form"},
        {e([](ojson& r) { items(r)[kDelay]["params"][1] = 0; }), P::notRepresentable,
         "delay item cannot be kept in this position or form"},
        {e([](ojson& r) { items(r).insert(items(r).begin() + kReturn, items(r)[kCamera]); }), P::notRepresentable,
         "camera item cannot be kept in this position"},
        {e([](ojson& r) { items(r)[kCamera]["params"][0] = 7.0; }), P::notRepresentable,
         "camera item parameters cannot be kept"},
        // A point holds one action, one gimbal setting, one mode: a second one would be lost.
        {e([](ojson& r) { items(r).insert(items(r).begin() + kCamera, items(r)[kCamera]); }), P::notRepresentable,
         "camera item cannot be kept in this position"},
        {e([](ojson& r) {
             // Starting from the camera item keeps a usable type, frame and autoContinue, so the
             // repeated gimbal setting is what remains to refuse.
             ojson gimbal = items(r)[kCamera];
             gimbal["command"] = 205;
             gimbal["params"] = {-45.0, 0, 30.0, 0, 0, 0, 2};
             items(r).insert(items(r).begin() + kCamera, gimbal);
             // insert stored a copy, so this changes just the next one. The list gets -10.0 and
             // then -45.0 behind the waypoint, and keeping either would lose the other.
             gimbal["params"][0] = -10.0;
             items(r).insert(items(r).begin() + kCamera, gimbal);
         }),
         P::notRepresentable, "camera item cannot be kept in this position"},
        {e([](ojson& r) {
             ojson stop = items(r)[kCamera];
             stop["command"] = 2001;
             stop["params"] = {0, nullptr, nullptr, nullptr, 0, 0, 0};
             // Replaces the photo item, so the two stops are the only actions at this point.
             // Repeating an equal action is refused too.
             items(r)[kCamera] = stop;
             items(r).insert(items(r).begin() + kCamera, stop);
         }),
         P::notRepresentable, "camera item cannot be kept in this position"},
        // Nesting that no plan file has is refused before it is built.
        {std::string(100000, '['), P::notAPlanFile, "plan text is nested too deeply"},
        {e([](ojson& r) { items(r).insert(items(r).begin() + kSpeed, items(r)[kSpeed]); }), P::notRepresentable,
         "two speed items in a row cannot be kept"},
        {e([](ojson& r) { items(r).insert(items(r).begin() + kWaypoint, items(r)[kTakeoff]); }), P::notRepresentable,
         "takeoff is not the first navigation item"},
        {e([](ojson& r) { items(r).push_back(items(r)[kWaypoint]); }), P::notRepresentable,
         "waypoint is outside takeoff-then-waypoints order"},
        {e([](ojson& r) { std::swap(items(r)[kLand], items(r)[kReturn]); }), P::notRepresentable,
         "landing item cannot be kept in this position"},
        {e([](ojson& r) { items(r).push_back(items(r)[kReturn]); }), P::notRepresentable,
         "return-home item cannot be kept in this position"},
        {e([](ojson& r) { items(r)[kReturn]["frame"] = 0; }), P::notRepresentable, "return-home frame cannot be kept"},
        {e([](ojson& r) { items(r)[kReturn]["params"][6] = -1.0; }), P::notRepresentable,
         "return altitude cannot be kept"},
        {e([](ojson& r) { items(r)[kLoiter]["command"] = 17; }), P::notRepresentable, "mission command cannot be kept"},
        {e([](ojson& r) { items(r).erase(items(r).begin() + kWaypoint, items(r).end()); }), P::notRepresentable,
         "mission items do not form a plan"},
        {e([](ojson& r) {
             items(r)[kLand]["frame"] = 2;
             // The mode goes as well, so that the frame is what remains to refuse.
             items(r)[kLand].erase("AltitudeMode");
         }),
         P::notRepresentable, "landing frame cannot be kept"},
        {e([](ojson& r) { items(r)[kLand]["params"][2] = 1.0; }), P::notRepresentable,
         "landing control parameter or position cannot be kept"},
        {e([](ojson& r) {
             items(r)[kTakeoff]["frame"] = 0;
             // Frame 0 goes with mode 2, as in the landing test. With the mode left at 1, the
             // mismatch could be reported instead of the takeoff's frame.
             items(r)[kTakeoff]["AltitudeMode"] = 2;
         }),
         P::notRepresentable, "takeoff coordinate frame is not relative altitude"},
        {e([](ojson& r) { items(r)[kTakeoff]["params"][3] = 0; }), P::notRepresentable,
         "takeoff pitch, hold, radius, or yaw cannot be kept"},
        {e([](ojson& r) { items(r)[kWaypoint]["params"][3] = 200.0; }), P::notRepresentable,
         "waypoint hold, radius, yaw, or crosstrack cannot be kept"},
        {e([](ojson& r) { items(r)[kLoiter]["params"][3] = 90.0; }), P::notRepresentable,
         "waypoint hold, radius, yaw, or crosstrack cannot be kept"},
        {e([](ojson& r) { items(r)[kWaypoint]["params"][4] = 91.0; }), P::notRepresentable,
         "waypoint position or altitude cannot be kept"},
        {e([](ojson& r) {
             items(r)[kTakeoff]["Altitude"] = 0.0;
             // Changed together with Altitude, since 0.0 against the old 30.0 would be a
             // disagreement between the two.
             items(r)[kTakeoff]["params"][6] = 0.0;
         }),
         P::notRepresentable, "takeoff position or altitude cannot be kept"},
        // Every item is read before any is folded.
        {e([](ojson& r) {
             // Two refusals of different kinds: command 17 at index 5 is notRepresentable, while
             // six params at index 6 mean notAPlanFile. The later one has to be reported, which
             // works only if the whole list is parsed before any command is interpreted.
             items(r)[kLoiter]["command"] = 17;
             items(r)[kLand]["params"].erase(0);
         }),
         P::notAPlanFile, "item params must have 7 values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        try {
            missionPlanFromQgcPlan(QString::fromStdString(c.text));
            ADD_FAILURE() << "read";
        } catch (const QgcPlanException& e) {
            EXPECT_EQ(e.problem(), c.problem);
            EXPECT_EQ(e.detail(), c.detail);
        }
    }
}

TEST(QgcPlanCodec, ReadingAcceptsWhatOtherPlannersLeaveOutOrWriteDifferently) {
    const MissionPlan reference = referencePlan();
    // No geofence, no rally points, null versions, no autoContinue, whole reals as integers.
    EXPECT_EQ(missionPlanFromQgcPlan(QString::fromStdString(edited([](ojson& r) {
                  r.erase("geoFence");
                  r.erase("rallyPoints");
                  // A null version counts as absent, while a wrong number or a string is refused
                  // in the table above.
                  r["version"] = nullptr;
                  r["mission"]["version"] = nullptr;
                  items(r)[kWaypoint].erase("autoContinue");
                  // Printed as 16.0 and accepted as an integer because it is whole; 16.5 is
                  // refused.
                  items(r)[kWaypoint]["command"] = 16.0;
                  // The altitude then comes from the seventh param, still 30.0.
                  items(r)[kWaypoint].erase("Altitude");
              }))),
              reference);

    // Another planner's return item: all params 0, Altitude 0, AltitudeMode 1, frame 2.
    const MissionPlan returned = missionPlanFromQgcPlan(QString::fromStdString(edited([](ojson& r) {
        ojson& item = items(r)[kReturn];
        // The last param was 30.0; it becomes 0 to agree with the Altitude set next.
        item["params"] = {0, 0, 0, 0, 0, 0, 0};
        item["Altitude"] = 0;
        item["AltitudeMode"] = 1;
    })));
    // An altitude of 0 must not be taken for a missing return. Zero is allowed here, while -1.0 is
    // refused.
    EXPECT_TRUE(returned.hasReturnHome);
    EXPECT_EQ(returned.returnAltitudeM, 0.0);
}
