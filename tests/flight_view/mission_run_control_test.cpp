// The mission-run records of the main screen against a fake clock: a run command counts once
// the vehicle's flight mode shows it, within 5 s, and rejections clear what waits.
#include "flight_view/mission_run_control.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include <functional>
#include <variant>
#include <vector>

#include "core/fake_clock.h"
#include "mission/mission_point.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using testing_support::flyingVehicle;
using testing_support::stateWith;

// A PX4 vehicle on the ground, armed and holding.
DroneStatus readyVehicle(int systemId) {
    DroneStatus status = flyingVehicle(systemId);
    // HOLD is not the mission mode, so a start has something to wait for.
    status.flightMode = QStringLiteral("HOLD");
    // Written through the optional, so flyingVehicle has to provide a position.
    status.position->altitude = 0.0;
    return status;
}

// The smallest plan that these tests treat as a route: a takeoff point and one waypoint.
MissionPlan planWithRoute() {
    MissionPlan plan = MissionPlan::empty();
    plan.takeoff = MissionPoint::at({24.0, 121.0}, 30.0);
    plan.waypoints.push_back(MissionPoint::at({24.001, 121.0}, 30.0));
    return plan;
}

// Runs a MissionRunControl over recording hooks. The control reads the fixture's state through a
// hook, so a test may change state directly before a tap. Waiting commands are confirmed only
// through report(), which plays the part of the screen's telemetry listener; nothing answers what
// lands in sent.
class MissionRunControlTest : public ::testing::Test {
  protected:
    MissionRunControlTest() {
        state = stateWith({{1, readyVehicle(1)}, {2, readyVehicle(2)}}, 1);
        MissionRunControl::Hooks hooks;
        // The return type is spelled out because a lambda would otherwise return a copy, and the
        // reference handed to the control would dangle.
        hooks.telemetry = [this]() -> const TelemetryState& { return state; };
        hooks.send = [this](TelemetryEvent event) { sent.push_back(std::move(event)); };
        hooks.snack = [this](const QString& text) { snacks.push_back(text); };
        hooks.rebuild = [this] { ++rebuilds; };
        // duringDialog runs before the answer is given and stands for whatever changes while the
        // dialog is open. Nothing here suspends, so the outcome can be checked right after
        // onTerminateTap().
        hooks.confirmTerminate = [this](int) -> QCoro::Task<bool> {
            if (duringDialog) duringDialog();
            co_return answer;
        };
        hooks.vehicleHoldsPlan = [this](int systemId) { return !holders || holders->contains(systemId); };
        control = std::make_unique<MissionRunControl>(books, clock, std::move(hooks));
    }

    // A new telemetry state with the vehicle changed, passed through the screen's listener.
    void report(int systemId, const QString& mode, bool armed) {
        // Copied before the change, since syncNeeded() compares the old state with the new one.
        const TelemetryState previous = state;
        // A copy is edited and put back. The vehicle must be in the state, because the result of
        // find() is dereferenced unchecked.
        DroneStatus vehicle = *state.vehicles.find(systemId);
        vehicle.flightMode = mode;
        vehicle.armed = armed;
        // Makes the report newer than the last one even when mode and armed flag stay the same.
        ++vehicle.timestamp;
        state.vehicles = state.vehicles.with(systemId, vehicle);
        if (control->syncNeeded(previous, state)) control->sync(state);
    }

    // Picks the run commands out of sent, in sending order. Flight mode requests are skipped, so a
    // resume sent as a mode change does not appear here.
    std::vector<MissionRunCommand> runCommands() const {
        std::vector<MissionRunCommand> commands;
        for (const TelemetryEvent& event : sent)
            if (auto* run = std::get_if<TelemetryMissionRunRequested>(&event))
                commands.push_back(run->command);
        return commands;
    }

    FakeClock clock;
    FlightViewBookkeeping books;
    TelemetryState state;
    std::vector<TelemetryEvent> sent;
    std::vector<QString> snacks;
    int rebuilds = 0;
    bool answer = true;
    std::function<void()> duringDialog;
    // The vehicles that hold the plan on the screen; unset: every vehicle does.
    std::optional<std::set<int>> holders;
    // Declared last and so destroyed first: it works on books and clock and must not outlive them.
    std::unique_ptr<MissionRunControl> control;
};

TEST_F(MissionRunControlTest, StartIsConfirmedByTheMissionModeWithinFiveSeconds) {
    const MissionPlan plan = planWithRoute();
    EXPECT_EQ(control->runRowLabel(), QStringLiteral("開始任務"));
    EXPECT_TRUE(control->runRowEnabled(plan));

    control->onRunTap(plan);
    ASSERT_EQ(sent.size(), 1u);
    const auto& start = std::get<TelemetryMissionRunRequested>(sent[0]);
    EXPECT_EQ(start, (TelemetryMissionRunRequested{MissionRunCommand::start, 1, 1}));
    // While a command waits, neither the run row nor the termination is offered, so a second tap
    // cannot overtake the first.
    EXPECT_FALSE(control->runRowEnabled(plan));
    EXPECT_FALSE(control->terminateEnabled());
    EXPECT_EQ(clock.pendingTimers(), 1);

    // 4 s is inside the 5 s limit, so this report confirms the start and ends its timer.
    clock.advance(4s);
    report(1, QStringLiteral("MISSION"), true);
    EXPECT_EQ(control->runRowLabel(), QStringLiteral("暫停任務"));
    EXPECT_TRUE(control->runRowEnabled(plan));
    EXPECT_EQ(clock.pendingTimers(), 0);
    // Now 9 s after the tap: no text appears, which shows that the timeout was really cancelled.
    clock.advance(5s);
    EXPECT_TRUE(snacks.empty());
}

TEST_F(MissionRunControlTest,
       StartWithoutEffectIsOfferedAgainAfterFiveSecondsAndALateConfirmationStillCounts) {
    const MissionPlan plan = planWithRoute();
    control->onRunTap(plan);
    clock.advance(4999ms);
    EXPECT_FALSE(control->runRowEnabled(plan));
    // Reaches exactly 5000 ms, where the wait ends; at 4999 ms the row was still blocked.
    clock.advance(1ms);
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("任務尚未開始")});
    EXPECT_TRUE(control->runRowEnabled(plan));
    EXPECT_EQ(control->runRowLabel(), QStringLiteral("開始任務"));
    // An expired timer must also leave the books, not just stop running.
    EXPECT_TRUE(books.missionRunTimers.empty());

    report(1, QStringLiteral("MISSION"), true);
    // The pause phase stands for a running mission, whose row offers the pause. The timeout ended
    // the wait but did not forget the start, so the late mode change still counts.
    EXPECT_EQ(books.runOf(1).phase, MissionRunPhase::pause);
}

TEST_F(MissionRunControlTest, AVehicleAlreadyFlyingTheMissionIsConfirmedAtOnceAndTheCommandStillGoesOut) {
    DroneStatus vehicle = readyVehicle(1);
    vehicle.flightMode = QStringLiteral("MISSION");
    state.vehicles = state.vehicles.with(1, vehicle);
    control->onRunTap(planWithRoute());
    EXPECT_EQ(runCommands(), std::vector{MissionRunCommand::start});
    EXPECT_EQ(control->runRowLabel(), QStringLiteral("暫停任務"));
    // The mode already shows the mission, so there is nothing to wait for and no timer is started.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(MissionRunControlTest, WithoutARouteOrReconnaissanceTheRunRowDoesNothing) {
    const MissionPlan empty = MissionPlan::empty();
    EXPECT_FALSE(control->runRowEnabled(empty));
    // The tap handler checks for itself and does not rely on the row being disabled.
    control->onRunTap(empty);
    EXPECT_TRUE(sent.empty());

    // A reconnaissance record alone enables the row, even with an empty plan.
    books.recons[1] = ReconMission{};
    EXPECT_TRUE(control->runRowEnabled(empty));
    // Nothing is offered while a command of the vehicle waits for its acknowledgement.
    state.pendingCommands = state.pendingCommands.with(1, PendingFlightCommand{MissionRunCommand::arm, {}});
    EXPECT_FALSE(control->runRowEnabled(empty));
    control->onRunTap(empty);
    EXPECT_TRUE(sent.empty());
}

TEST_F(MissionRunControlTest, AVehicleThatDoesNotHoldTheShownPlanIsNotStarted) {
    // Vehicle 1 is selected but only vehicle 2 holds the plan.
    holders = std::set<int>{2};
    control->onRunTap(planWithRoute());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(snacks.back(), QStringLiteral("#1 號機尚未收到目前的任務，請先上傳航點"));
    // The refusal comes before anything is recorded, so the run still equals a fresh one.
    EXPECT_EQ(books.runOf(1), MissionVehicleRun{});

    // Its own reconnaissance run it holds whatever the plan.
    books.recons[1] = ReconMission{};
    // holders still names vehicle 2 only, so this start shows that the plan check is skipped for a
    // reconnaissance run.
    control->onRunTap(MissionPlan::empty());
    EXPECT_EQ(runCommands(), std::vector{MissionRunCommand::start});
}

TEST_F(MissionRunControlTest, PauseResumeAndThePilotTakingOverWalkThePhases) {
    const MissionPlan plan = planWithRoute();
    control->onRunTap(plan);
    report(1, QStringLiteral("MISSION"), true);

    control->onRunTap(plan);
    EXPECT_EQ(runCommands().back(), MissionRunCommand::pause);
    // HOLD confirms the pause as MISSION confirms a start or a resume.
    report(1, QStringLiteral("HOLD"), true);
    EXPECT_EQ(control->runRowLabel(), QStringLiteral("繼續任務"));

    control->onRunTap(plan);
    EXPECT_EQ(runCommands().back(), MissionRunCommand::resume);
    report(1, QStringLiteral("MISSION"), true);
    EXPECT_EQ(control->runRowLabel(), QStringLiteral("暫停任務"));

    // The pilot switches to another mode: no mission runs any more.
    report(1, QStringLiteral("POSCTL"), true);
    // No command was waiting, so leaving the mission mode is taken as the end of the mission and
    // not as a pause.
    EXPECT_EQ(books.runOf(1).phase, MissionRunPhase::start);
}

TEST_F(MissionRunControlTest, StartingAfreshDropsTheFlownMissionTrack) {
    books.missionTracks[1] = {{24.0, 121.0}, {24.001, 121.0}};
    books.missionTrackVehicles.insert(1);
    // The track is dropped on the tap itself, without waiting for the mode to confirm the start.
    // Both books must lose the vehicle together.
    control->onRunTap(planWithRoute());
    EXPECT_FALSE(books.missionTracks.contains(1));
    EXPECT_FALSE(books.missionTrackVehicles.contains(1));
}

TEST_F(MissionRunControlTest, ResumingFromReturnNeedsAMissionMode) {
    // The record is written straight into the books, so the test begins in the middle of a return.
    MissionVehicleRun returning;
    returning.phase = MissionRunPhase::returning;
    returning.confirmedMode = QStringLiteral("RTL");
    books.missionRuns[1] = returning;
    DroneStatus vehicle = readyVehicle(1);
    vehicle.flightMode = QStringLiteral("RTL");
    // The vehicle reports no mission mode, so there is no mode to request.
    vehicle.availableModes = {{"POSCTL", 2}, {"RTL", 5}};
    state.vehicles = state.vehicles.with(1, vehicle);

    control->onRunTap(MissionPlan::empty());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("找不到任務模式，無法繼續任務")});
    // A resume that cannot be sent must not leave a waiting command, which would block the row.
    EXPECT_FALSE(books.runOf(1).pendingCommand);

    vehicle.availableModes = {{"POSCTL", 2}, {"MISSION", 4}, {"RTL", 5}};
    state.vehicles = state.vehicles.with(1, vehicle);
    control->onRunTap(MissionPlan::empty());
    ASSERT_EQ(sent.size(), 1u);
    // Resuming from a return goes out as a mode change, carrying the vehicle's own entry
    // {"MISSION", 4}, and not as a run command.
    EXPECT_EQ(std::get<TelemetryFlightModeRequested>(sent[0]),
              (TelemetryFlightModeRequested{FlightModeChoice{"MISSION", 4}, 1, 1}));
    // It is still recorded as a waiting resume, so the same confirmation by mode applies.
    EXPECT_EQ(books.runOf(1).pendingCommand, MissionRunCommand::resume);
    report(1, QStringLiteral("MISSION"), true);
    EXPECT_EQ(control->runRowLabel(), QStringLiteral("暫停任務"));
}

TEST_F(MissionRunControlTest, TerminateWithoutAMissionIsAPlainReturnAndLeavesTheRecordAtStart) {
    EXPECT_TRUE(control->terminateEnabled());
    // An open guide of the vehicle has to go when the return is ordered, as the vehicle no longer
    // heads for that point.
    books.guides.put(1, VehicleGuide{{24.0, 121.0}, true});
    control->onTerminateTap();
    EXPECT_EQ(runCommands(), std::vector{MissionRunCommand::terminate});
    EXPECT_FALSE(books.guides.contains(1));
    EXPECT_FALSE(control->terminateEnabled());

    report(1, QStringLiteral("RTL"), true);
    // RTL ends the wait, but without a mission there is nothing to continue, so the record goes
    // back to its initial value instead of the returning phase.
    EXPECT_EQ(books.runOf(1), MissionVehicleRun::initial());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(MissionRunControlTest, TerminateDuringAMissionReturnsAndIsNotOfferedAgainWhileReturning) {
    control->onRunTap(planWithRoute());
    report(1, QStringLiteral("MISSION"), true);
    control->onTerminateTap();
    report(1, QStringLiteral("RTL"), true);
    // Here a mission was running, so the same command leads to the returning phase and the row
    // offers to continue.
    EXPECT_EQ(books.runOf(1).phase, MissionRunPhase::returning);
    EXPECT_FALSE(control->terminateEnabled());
    EXPECT_EQ(control->runRowLabel(), QStringLiteral("繼續任務"));
    // Landed and disarmed at home: no mission any more.
    report(1, QStringLiteral("RTL"), false);
    EXPECT_EQ(books.runOf(1).phase, MissionRunPhase::start);
}

TEST_F(MissionRunControlTest, TerminateSendsNothingWhenDeclinedOrWhenTheSelectionChangedDuringTheDialog) {
    answer = false;
    control->onTerminateTap();
    EXPECT_TRUE(sent.empty());

    answer = true;
    // The dialog was opened for vehicle 1. After the switch the command would concern a vehicle
    // that is no longer selected, so it is dropped and the user is told.
    duringDialog = [this] { state.selectedSystemId = 2; };
    control->onTerminateTap();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("載具已切換，指令未送出")});

    // A command that started waiting during the dialog also stops it, silently.
    state.selectedSystemId = 1;
    duringDialog = [this] { state.ackBusySince = state.ackBusySince.with(1, clock.now()); };
    control->onTerminateTap();
    EXPECT_TRUE(sent.empty());
    // Still the one text from the changed selection.
    EXPECT_EQ(snacks.size(), 1u);
}

TEST_F(MissionRunControlTest, ARejectionClearsOnlyItsVehicleAndAFailureWithoutOneClearsAll) {
    const MissionPlan plan = planWithRoute();
    control->onRunTap(plan);
    state.selectedSystemId = 2;
    control->onRunTap(plan);
    // The last value marks the guide as flying, which the rejection below must take back.
    books.guides.put(2, VehicleGuide{{24.0, 121.0}, true, std::nullopt, true});
    // Every vehicle has its own wait, so two starts mean two timers.
    ASSERT_EQ(clock.pendingTimers(), 2);

    // The third argument names vehicle 2, so vehicle 1 keeps waiting with its timer.
    control->onCommandFailure(Failure::commandRejected("denied", "denied", 2, 1));
    EXPECT_EQ(snacks.back(), QStringLiteral("任務指令被拒絕：機體拒絕執行"));
    EXPECT_TRUE(books.runOf(1).pendingCommand);
    EXPECT_FALSE(books.runOf(2).pendingCommand);
    // Refused, so the vehicle later reaching the mission mode by other means is no start.
    EXPECT_FALSE(books.runOf(2).lastCommand);
    EXPECT_TRUE(books.runOf(1).lastCommand);
    // The guide itself stays in the books; only its flying mark is cleared.
    EXPECT_FALSE(books.guides.find(2)->flying);
    EXPECT_EQ(clock.pendingTimers(), 1);

    // A link failure names no vehicle, so every wait ends, here the remaining one of vehicle 1.
    control->onCommandFailure(Failure::link("link closed"));
    EXPECT_EQ(snacks.back(), QStringLiteral("link closed"));
    EXPECT_FALSE(books.runOf(1).pendingCommand);
    EXPECT_EQ(clock.pendingTimers(), 0);

    // The reason selects the wording: "timeout" reads as no answer, "denied" as a refusal. It is
    // announced although nothing is waiting any more.
    control->onCommandFailure(Failure::commandRejected("no answer", "timeout", 1, 2));
    EXPECT_EQ(snacks.back(), QStringLiteral("任務指令沒有回應：機體未在時限內回覆"));
}

TEST_F(MissionRunControlTest, OtherFlowsShareThePendingRunAndItsTimer) {
    // A land during a mission, as the command bar begins it.
    control->onRunTap(planWithRoute());
    report(1, QStringLiteral("MISSION"), true);
    EXPECT_TRUE(control->beginPending(*state.vehicles.find(1), MissionRunCommand::land));
    clock.advance(5s);
    // The timeout text depends on the command that waited, here a landing.
    EXPECT_EQ(snacks.back(), QStringLiteral("尚未降落"));
    report(1, QStringLiteral("LAND"), true);
    // As with a start, the mode change counts even though it comes after the 5 s.
    EXPECT_EQ(books.runOf(1).phase, MissionRunPhase::landing);
    EXPECT_EQ(control->runRowLabel(), QStringLiteral("繼續任務"));
    report(1, QStringLiteral("LAND"), false);
    // Disarming ends the mission after a landing just as it does after a return.
    EXPECT_EQ(books.runOf(1).phase, MissionRunPhase::start);
}

TEST_F(MissionRunControlTest, ARecordLivesOnWhileItsVehicleIsAwayAndTheTimersEndWithTheControl) {
    control->onRunTap(planWithRoute());
    report(1, QStringLiteral("MISSION"), true);
    const TelemetryState previous = state;
    state.vehicles = state.vehicles.without(1);
    // The disappearance does call for a sync, yet that sync must not erase the record of the
    // missing vehicle.
    EXPECT_TRUE(control->syncNeeded(previous, state));
    control->sync(state);
    EXPECT_EQ(books.runOf(1).phase, MissionRunPhase::pause);

    state = previous;
    // The mission is running, so this tap sends a pause and starts a new wait.
    control->onRunTap(planWithRoute());
    EXPECT_EQ(clock.pendingTimers(), 1);
    // Destroying the control has to cancel its timers, or one would later fire into an object that
    // is gone.
    control.reset();
    EXPECT_EQ(clock.pendingTimers(), 0);
}

}  // namespace
}  // namespace kestrix
