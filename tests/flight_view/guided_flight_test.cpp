// Guide points: placing them, flying to them (at once or after the climb of a take-off), and
// releasing them on arrival.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "flight_view/dangerous_command_dialog.h"
#include "flight_view/guided_flight.h"
#include "mission/geodesy.h"

namespace kestrix {
namespace {

using namespace testing_support;

// The points lie about 1.5 km apart (0.01 degree is 1.1 km north and 1.0 km east here), far more
// than the arrival distance tested below.
const GeoCoordinate kFirst{24.80, 121.00};
const GeoCoordinate kSecond{24.81, 121.01};

// Adds the guide logic to the command fixture. The base class is constructed first, so the
// telemetry, books, commands and screen exist when the constructor passes them on, and the guide
// is destroyed before them. Its hooks start empty; a test that needs one sets it through hooks().
struct GuideFixture : CommandFlowFixture {
    GuideFixture() {
        guided = std::make_unique<GuidedFlight>(telemetry, books, *commands, &screen, GuidedFlightHooks{});
    }

    // Without a place the vehicle keeps the fixture's coordinates and only its altitude is chosen.
    DroneStatus at(double altitude, std::optional<GeoCoordinate> where = std::nullopt) const {
        DroneStatus vehicle = groundVehicle(1, altitude);
        if (where) {
            vehicle.position->latitude = where->latitude;
            vehicle.position->longitude = where->longitude;
        }
        return vehicle;
    }
    // A new state of the vehicle, and the synchronisation pass the screen runs on it.
    void report(const DroneStatus& vehicle) {
        // The order matters: sync() is given the state that show() has just put in place, so the
        // other way round it would work on the previous report.
        show({{1, vehicle}}, 1);
        guided->sync(telemetry->state());
        settle();
    }
    // Takes the operator's whole path for vehicle 1: tap the map, choose to fly, confirm in the
    // dialog. A failed ASSERT leaves only this helper, not the calling test, so the expectations
    // after the call still run.
    void flyTo(const GeoCoordinate& point) {
        guided->onGuideMapTap(point);
        guided->onGuideFly(1);
        auto* dialog = this->dialog<DangerousCommandDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->confirmButton()->click();
        settle();
    }

    std::unique_ptr<GuidedFlight> guided;
};

TEST(GuidedFlight, TapsMoveThePendingPointAndAddANextPointWhileFlying) {
    GuideFixture f;
    f.show({{1, f.at(30.0)}}, 1);
    EXPECT_TRUE(f.guided->guideEnabledFor(f.telemetry->state()));
    f.guided->onGuideMapTap(kFirst);
    f.guided->onGuideMapTap(kSecond);
    // The second tap moved the pending point instead of adding one, so there is a single disc and
    // it stands at kSecond.
    std::vector<GuideDisc> discs = f.guided->guideDiscs(f.telemetry->state());
    ASSERT_EQ(discs.size(), 1u);
    EXPECT_EQ(discs[0], (GuideDisc{true, false, false, std::nullopt, kSecond, true, 1}));

    f.flyTo(kSecond);
    // Now that the vehicle has a target, a tap no longer moves it but places a next point beside
    // it. The menu belongs to that new point, which is why the flying target's disc has none.
    f.guided->onGuideMapTap(kFirst);
    discs = f.guided->guideDiscs(f.telemetry->state());
    ASSERT_EQ(discs.size(), 2u);
    EXPECT_FALSE(discs[0].showMenu);  // the flying target
    EXPECT_EQ(discs[1], (GuideDisc{true, false, true, std::nullopt, kFirst, true, 1}));
    EXPECT_FALSE(f.guided->guideMenuPointIs(1, kSecond));
    EXPECT_TRUE(f.guided->guideMenuPointIs(1, kFirst));

    f.guided->onGuideCancel(1);  // only the next point goes
    discs = f.guided->guideDiscs(f.telemetry->state());
    ASSERT_EQ(discs.size(), 1u);
    EXPECT_EQ(discs[0].point, kSecond);

    // Flying to a next point makes it the target at once.
    f.flyTo(kFirst);
    EXPECT_EQ(f.books.guides.find(1)->point, kFirst);
    EXPECT_FALSE(f.books.guides.find(1)->nextPoint);
    // One command for each confirmed flight: placing and cancelling points sent nothing.
    ASSERT_EQ(f.telemetry->commands.size(), 2u);
    // With no take-off altitude booked, the command carries the vehicle's present altitude of 30
    // m.
    EXPECT_EQ(f.telemetry->commands[1], (TelemetryMissionRunRequested{.command = MissionRunCommand::guide,
                                                                      .linkId = 1,
                                                                      .systemId = 1,
                                                                      .latitude = kFirst.latitude,
                                                                      .longitude = kFirst.longitude,
                                                                      .altitude = 30.0}));
}

TEST(GuidedFlight, AfterATakeOffTheGuideWaitsForTheClimb) {
    GuideFixture f;
    // A booked take-off altitude is what makes the guide wait: the vehicle is at 12 m with 20 m to
    // reach, so confirming stores the guide and shows a message but sends no command.
    f.books.takeoffAltitudes[1] = 20.0;
    f.show({{1, f.at(12.0)}}, 1);
    f.flyTo(kFirst);
    EXPECT_EQ(f.snacks, std::vector<QString>{QStringLiteral("#1 號機爬升到 20 m 後再飛往引導點")});
    EXPECT_TRUE(f.telemetry->commands.empty());
    EXPECT_TRUE(f.books.guides.find(1)->waitingForClimb);

    // The climb counts as finished slightly below its goal: for 20 m, 18.4 still waits and 18.5,
    // which is 1.5 m short, sends the command.
    f.report(f.at(18.4));
    EXPECT_TRUE(f.telemetry->commands.empty());
    f.report(f.at(18.5));
    ASSERT_EQ(f.telemetry->commands.size(), 1u);
    // The altitude is the booked 20 m, not the 18.5 m just reported, so the vehicle finishes its
    // climb on the way. The deferred flag sets this command apart from one sent directly on
    // confirmation.
    EXPECT_EQ(f.telemetry->commands[0], (TelemetryMissionRunRequested{.command = MissionRunCommand::guide,
                                                                      .linkId = 1,
                                                                      .systemId = 1,
                                                                      .latitude = kFirst.latitude,
                                                                      .longitude = kFirst.longitude,
                                                                      .altitude = 20.0,
                                                                      .deferred = true}));
    const VehicleGuide* guide = f.books.guides.find(1);
    EXPECT_FALSE(guide->waitingForClimb);
    EXPECT_TRUE(guide->awaitingResult);
    EXPECT_FALSE(f.books.takeoffAltitudes.contains(1));  // one climb only
}

TEST(GuidedFlight, AWaitingGuideIsDroppedWhenTheVehicleDisarmsOrChangesLink) {
    for (bool disarm : {true, false}) {
        SCOPED_TRACE(disarm ? "disarmed" : "other link");
        GuideFixture f;
        f.books.takeoffAltitudes[1] = 20.0;
        f.show({{1, f.at(5.0)}}, 1);
        f.flyTo(kFirst);
        // At 19 m the climb would count as done and the guide would be sent. The disarming or the
        // new link must therefore win over the altitude within the same pass.
        DroneStatus vehicle = f.at(19.0);
        if (disarm) {
            vehicle.armed = false;
        } else {
            vehicle.linkId = 2;
        }
        f.report(vehicle);
        // The booked altitude goes together with the guide, so a later flight does not wait for a
        // climb that was given up.
        EXPECT_FALSE(f.books.guides.contains(1));
        EXPECT_FALSE(f.books.takeoffAltitudes.contains(1));
        EXPECT_TRUE(f.telemetry->commands.empty());
    }
}

TEST(GuidedFlight, ArrivalWithinTenRoundedMetresReleasesTheGuide) {
    // The distance is rounded to whole metres before it is compared: 10.4 becomes 10 and releases
    // the guide, 10.5 becomes 11 and keeps it.
    for (auto [distance, released] : {std::pair{10.4, true}, std::pair{10.5, false}}) {
        SCOPED_TRACE(distance);
        GuideFixture f;
        f.show({{1, f.at(30.0)}}, 1);
        f.flyTo(kFirst);
        // A millimetre more: the direct and inverse formulas agree only to a fraction of one, and
        // the round trip must not land just below the half metre.
        f.report(f.at(30.0, vincentyDestination(kFirst, distance + 0.001, 45.0)));
        EXPECT_EQ(f.books.guides.contains(1), !released);
        EXPECT_EQ(f.telemetry->commands.size(), 1u);  // nothing is sent on arrival
    }
}

TEST(GuidedFlight, AVehicleWithoutPositionIsNotGuidedToZeroMetres) {
    GuideFixture f;
    DroneStatus vehicle = f.at(0.0);
    // Altitude is part of the position, so without one there is no height to send, and a default
    // of zero would be an order to descend.
    vehicle.position.reset();
    f.show({{1, vehicle}}, 1);
    f.guided->onGuideMapTap(kFirst);
    // Called directly because flyTo() expects a dialog, and here the request must end before one
    // opens.
    f.guided->onGuideFly(1);
    EXPECT_EQ(f.dialog<CommandDialog>(), nullptr);
    EXPECT_EQ(f.snacks, std::vector<QString>{QStringLiteral("尚未收到機體位置，無法飛往引導點")});
    EXPECT_TRUE(f.telemetry->commands.empty());
}

TEST(GuidedFlight, FlyingDuringAMissionPausesItAndArmsTheRunTimer) {
    GuideFixture f;
    std::vector<int> timers;
    // The hook records the ids it is called with, so the test sees both which vehicle's timer was
    // armed and how often.
    f.commands->hooks().armMissionRunTimer = [&](int id) { timers.push_back(id); };
    f.books.missionRuns[1].phase = MissionRunPhase::pause;
    f.show({{1, f.at(40.0)}}, 1);
    f.flyTo(kFirst);
    // Flying to the point leaves a pause pending in the mission's book entry and arms the timer
    // once, yet a single telemetry command goes out.
    EXPECT_EQ(f.books.missionRuns.at(1).pendingCommand, MissionRunCommand::pause);
    EXPECT_EQ(timers, std::vector<int>{1});
    ASSERT_EQ(f.telemetry->commands.size(), 1u);
}

TEST(GuidedFlight, ADisarmedVehicleOnTheGroundGetsPointsWithoutTheFlyAction) {
    GuideFixture f;
    // This hook is what lets a disarmed vehicle on the ground receive points; once it is emptied
    // below, guiding is off for the same state.
    f.guided->hooks().reconAllowed = [](const DroneStatus&) { return true; };
    DroneStatus vehicle = f.at(0.0);
    vehicle.armed = false;
    f.show({{1, vehicle}, {2, groundVehicle(2)}}, 1);
    EXPECT_TRUE(f.guided->guideEnabledFor(f.telemetry->state()));
    f.guided->onGuideMapTap(kFirst);
    const std::vector<GuideDisc> discs = f.guided->guideDiscs(f.telemetry->state());
    ASSERT_EQ(discs.size(), 1u);
    // Compared with the disc of a flying vehicle, the first two flags are swapped, and with two
    // vehicles present the disc carries the label "1".
    EXPECT_EQ(discs[0], (GuideDisc{false, true, false, QStringLiteral("1"), kFirst, true, 1}));
    // An empty hook counts as a refusal, so the code has to test it before calling it.
    f.guided->hooks().reconAllowed = {};
    EXPECT_FALSE(f.guided->guideEnabledFor(f.telemetry->state()));
}

}  // namespace
}  // namespace kestrix
