// What the command bar offers for a vehicle, and how its buttons look and react.
#include <gtest/gtest.h>

#include <QTest>

#include "command_fixture.h"
#include "flight_view/command_bar.h"
#include "flight_view/flight_command_rules.h"

namespace kestrix {
namespace {

using namespace testing_support;

// Each row is one combination of the three flags with the seven availabilities it must give. Busy
// wins over the rest: with it set, both the armed and the disarmed row expect nothing. Otherwise
// armed swaps the first flag for the second, and being airborne takes away the third, which is
// take-off.
TEST(FlightCommandAvailability, FollowsArmedAirborneAndBusy) {
    struct Case {
        bool airborne, busy, armed;
        FlightCommandAvailability expected;
    };
    const Case cases[] = {
        {false, false, false, {true, false, false, false, false, false, true}},
        {false, false, true, {false, true, true, true, true, true, true}},
        {true, false, true, {false, true, false, true, true, true, true}},
        {false, true, true, {}},
        {false, true, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flightCommandAvailability(c.airborne, c.busy, c.armed), c.expected)
            << c.airborne << c.busy << c.armed;
    }
}

TEST(FlightCommandBarContent, TakeOffIsOfferedUpToExactlyOneMetre) {
    CommandFlowFixture f;
    // 1.0 m still counts as on the ground and 1.01 m does not, so the comparison has to include
    // the limit.
    for (auto [altitude, offered] : {std::pair{1.0, true}, std::pair{1.01, false}}) {
        const DroneStatus vehicle = groundVehicle(1, altitude);
        const TelemetryState state = stateWith({{1, vehicle}}, 1);
        EXPECT_EQ(f.commands->commandBarContent(vehicle, state).availability.takeoff, offered) << altitude;
    }
    // A guided flight or a running mission counts as airborne.
    const DroneStatus vehicle = groundVehicle(1, 0.5);
    const TelemetryState state = stateWith({{1, vehicle}}, 1);
    // At 0.5 m the altitude alone would allow a take-off, so a refusal here can come only from the
    // guide.
    f.books.guides.put(1, VehicleGuide{.point = {}, .flying = true});
    EXPECT_FALSE(f.commands->commandBarContent(vehicle, state).availability.takeoff);
    // The guide has to go first, or it would hide whether the paused run blocks the take-off by
    // itself.
    f.books.guides.remove(1);
    f.books.missionRuns[1].phase = MissionRunPhase::pause;
    EXPECT_FALSE(f.commands->commandBarContent(vehicle, state).availability.takeoff);
    // The vehicle was handed straight to commandBarContent and never pushed to the telemetry
    // holder, so this answer rests on the books: a paused run alone does not bring up the bar.
    EXPECT_FALSE(f.commands->showsCommandBar(1));
    // The paused run stays in place, which shows that a recon entry outweighs it.
    f.books.recons[1] = ReconMission{};
    EXPECT_TRUE(f.commands->showsCommandBar(1));
}

// Whatever its run record claims, an armed vehicle on the ground keeps its disarm button; a
// vehicle that no longer answers is offered nothing.
TEST(FlightCommandBarContent, TheBarStaysForAnArmedVehicleOnTheGroundAndWaitsForASilentOne) {
    CommandFlowFixture f;
    f.books.missionRuns[1].phase = MissionRunPhase::pause;
    // The bar uses the same inclusive 1.0 m limit as take-off. At 20 m the vehicle is no longer on
    // the ground, and the paused run hides the bar again.
    for (auto [altitude, shown] : {std::pair{0.5, true}, std::pair{1.0, true}, std::pair{20.0, false}}) {
        f.show({{1, groundVehicle(1, altitude)}}, 1);
        EXPECT_EQ(f.commands->showsCommandBar(1), shown) << altitude;
    }
    // Same ground position and same run record, but disarmed: there is nothing left to disarm, so
    // the exception for armed vehicles does not apply.
    DroneStatus disarmed = groundVehicle(1, 0.0);
    disarmed.armed = false;
    f.show({{1, disarmed}}, 1);
    EXPECT_FALSE(f.commands->showsCommandBar(1));

    const DroneStatus vehicle = groundVehicle(1);
    TelemetryState silent = stateWith({{1, vehicle}}, 1);
    // with() hands back the changed map, so its result must be assigned. A stale vehicle keeps its
    // disarm button; it takes offline, set below for the same id, to clear the bar.
    silent.freshness = silent.freshness.with(1, VehicleFreshness::stale);
    EXPECT_TRUE(f.commands->commandBarContent(vehicle, silent).availability.disarm);
    silent.freshness = silent.freshness.with(1, VehicleFreshness::offline);
    EXPECT_EQ(f.commands->commandBarContent(vehicle, silent).availability, FlightCommandAvailability{});
}

// Three separate sources can make a vehicle busy: a pending command, an awaited acknowledgement
// and a pending run command. Each gets its own state, so that no source can hide the failure of
// another.
TEST(FlightCommandBarContent, AnythingWaitingDisablesEveryButton) {
    CommandFlowFixture f;
    const DroneStatus vehicle = groundVehicle(1);
    TelemetryState pending = stateWith({{1, vehicle}}, 1);
    pending.pendingCommands =
        pending.pendingCommands.with(1, PendingFlightCommand{MissionRunCommand::takeoff, {}});
    const FlightCommandBarContent content = f.commands->commandBarContent(vehicle, pending);
    EXPECT_EQ(content.availability, FlightCommandAvailability{});
    EXPECT_EQ(content.pending, FlightCommandSlot::takeoff);

    TelemetryState busy = stateWith({{1, vehicle}}, 1);
    // The time is a default one; having an entry for the vehicle is enough to block the buttons.
    busy.ackBusySince = busy.ackBusySince.with(1, Clock::TimePoint{});
    EXPECT_EQ(f.commands->commandBarContent(vehicle, busy).availability, FlightCommandAvailability{});

    // The state passed below has no pending command or acknowledgement of its own, so the run
    // record alone must disable the buttons.
    f.books.missionRuns[1] = MissionVehicleRun{}.beginPending(MissionRunCommand::start);
    const FlightCommandBarContent run = f.commands->commandBarContent(vehicle, stateWith({{1, vehicle}}, 1));
    EXPECT_EQ(run.availability, FlightCommandAvailability{});
    EXPECT_EQ(run.pending, std::nullopt);  // no command of the bar waits
}

TEST(FlightCommandBar, ShowsTheSendingStateAndIgnoresTapsOnDisabledButtons) {
    // The counters are declared before the bar because its callbacks hold references to them.
    int takeoffs = 0;
    int arms = 0;
    FlightCommandBar bar(FlightCommandActions{.arm = [&] { ++arms; }, .takeoff = [&] { ++takeoffs; }});
    EXPECT_EQ(bar.width(), 88);
    // Armed on the ground: take-off is enabled and arm is disabled, which gives one live and one
    // dead button to click.
    bar.setContent({flightCommandAvailability(false, false, true), std::nullopt});
    // Identities and labels are matched by index, so both lists must keep the same order.
    const QStringList identities{"flight-cmd-arm",        "flight-cmd-disarm",       "flight-cmd-takeoff",
                                 "flight-cmd-change-alt", "flight-cmd-change-speed", "flight-cmd-land",
                                 "flight-cmd-rtl"};
    const QStringList labels{"解鎖", "上鎖", "起飛", "變更高度", "變更速度", "降落", "返航"};
    for (int i = 0; i < identities.size(); ++i) {
        ASSERT_NE(bar.button(identities[i]), nullptr) << i;
        EXPECT_EQ(bar.button(identities[i])->label(), labels[i]);
    }
    bar.show();
    QTest::mouseClick(bar.button("flight-cmd-takeoff"), Qt::LeftButton);
    QTest::mouseClick(bar.button("flight-cmd-arm"), Qt::LeftButton);
    EXPECT_EQ(takeoffs, 1);
    EXPECT_EQ(arms, 0);

    // Empty availability disables every button, while the pending slot changes the text of its own
    // button and leaves the others alone.
    bar.setContent({{}, FlightCommandSlot::takeoff});
    EXPECT_EQ(bar.button("flight-cmd-takeoff")->label(), QStringLiteral("送出中"));
    EXPECT_EQ(bar.button("flight-cmd-land")->label(), QStringLiteral("降落"));
    // A second tap while the command is being sent must not start another take-off, so the count
    // stays at 1.
    QTest::mouseClick(bar.button("flight-cmd-takeoff"), Qt::LeftButton);
    EXPECT_EQ(takeoffs, 1);
}

TEST(FlightModeRules, ModesThatClimbOrReturnAreDangerousInAnyCase) {
    for (const char* mode : {"rtl", "Smart_RTL", "QRTL", "TAKEOFF", "vtol_takeoff", "AUTO_RTL"})
        EXPECT_TRUE(isDangerousFlightMode(QString::fromLatin1(mode))) << mode;
    // RTL2 shows that beginning with a dangerous name is not enough to match, and an empty name is
    // harmless too.
    for (const char* mode : {"LOITER", "LAND", "RTL2", ""})
        EXPECT_FALSE(isDangerousFlightMode(QString::fromLatin1(mode))) << mode;
}

}  // namespace
}  // namespace kestrix
