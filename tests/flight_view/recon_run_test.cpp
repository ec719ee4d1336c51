// Reconnaissance runs of the main screen: preview while the dialog is open, the upload, the
// start only after the vehicle accepted it, the altitude change that resumes after the nearest
// racetrack point, and the end of a run after landing.
#include "flight_view/recon_run.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <map>
#include <variant>
#include <vector>

#include "core/fake_clock.h"
#include "flight_view/mission_run_control.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using testing_support::flyingVehicle;
using testing_support::stateWith;

// Position and home share one coordinate, which the tests then expect as the takeoff point 24.0,
// 121.0. Altitude 0 and the cleared armed flag make it a vehicle on the ground.
DroneStatus groundVehicle(int systemId) {
    DroneStatus status = flyingVehicle(systemId);
    status.position = GeoPosition{24.0, 121.0, 0.0};
    status.home = HomePosition{24.0, 121.0, 50.0};
    status.flightMode = QStringLiteral("HOLD");
    status.armed = false;
    return status;
}

// The dialog as the test answers it: open until the test closes it.
struct DialogGate {
    // Handle of the suspended coroutine, not owned here. It is set while a dialog is open and null
    // otherwise.
    std::coroutine_handle<> waiting;
    // What the dialog returns; an empty value means it was cancelled.
    std::optional<ReconSettings> answer;
    // Callback handed over by the control. A test calls it to act as the standoff field: a number
    // for a valid entry, nullopt for an invalid one.
    ReconDialog::StandoffChanged onStandoff;
    int opened = 0;

    // Awaited by pointer: the task may copy what it awaits.
    struct Wait {
        DialogGate* gate;
        // Answering false forces a suspension each time, so the dialog stays open until close()
        // and a test can change the state in between.
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { gate->waiting = handle; }
        void await_resume() const noexcept {}
    };
    // Needs an open dialog, because resuming a null handle is undefined. The answer is stored
    // first since resume() runs the coroutine at once and it reads the answer on its way out. The
    // handle is cleared before resuming, so a dialog opened during the resumption would keep its
    // own handle.
    void close(std::optional<ReconSettings> settings) {
        answer = settings;
        std::exchange(waiting, nullptr).resume();
    }
};

// Drives the real MissionRunControl and ReconRunControl without widgets. Their hooks return
// references to the fixture's telemetry and planning state, so a test changes a member and the
// controls read the new value at their next call. What they send or tell the pilot ends up in
// `sent`, `uploads` and `snacks`. Both controls write to the same `sent` and `snacks`, so the
// order of entries holds across the two.
class ReconRunTest : public ::testing::Test {
  protected:
    ReconRunTest() {
        // Two vehicles on the ground with number 1 selected; the second serves the checks on other
        // vehicles and on a changed selection.
        telemetry = stateWith({{1, groundVehicle(1)}, {2, groundVehicle(2)}}, 1);
        MissionRunControl::Hooks runHooks;
        runHooks.telemetry = [this]() -> const TelemetryState& { return telemetry; };
        runHooks.send = [this](TelemetryEvent event) { sent.push_back(std::move(event)); };
        runHooks.snack = [this](const QString& text) { snacks.push_back(text); };
        runHooks.rebuild = [] {};
        // Has to exist before the reconnaissance control, which is given a reference to it.
        runs = std::make_unique<MissionRunControl>(books, clock, std::move(runHooks));

        ReconRunControl::Hooks hooks;
        hooks.telemetry = [this]() -> const TelemetryState& { return telemetry; };
        hooks.planning = [this]() -> const MissionPlanningState& { return planning; };
        hooks.sendPlanning = [this](MissionPlanningEvent event) { uploads.push_back(std::move(event)); };
        hooks.snack = [this](const QString& text) { snacks.push_back(text); };
        hooks.rebuild = [] {};
        // A coroutine lambda reads its captured `this` through the lambda object, so the hook must
        // stay alive while a dialog is open. The callback is moved into the gate before the
        // suspension, which lets the test use it while the coroutine waits.
        hooks.askSettings =
            [this](int,
                   ReconDialog::StandoffChanged onStandoff) -> QCoro::Task<std::optional<ReconSettings>> {
            ++dialog.opened;
            dialog.onStandoff = std::move(onStandoff);
            co_await DialogGate::Wait{&dialog};
            co_return dialog.answer;
        };
        // Copied before the next line moves the hooks away, so that armingOnTheGround() can extend
        // the same set.
        baseHooks = hooks;
        recons = std::make_unique<ReconRunControl>(books, *runs, std::move(hooks));
    }

    // The control as the main screen builds it: it arms a vehicle on the ground itself, timed
    // by the test's clock, with the vehicle's reasons from `reasons` (by system id).
    void armingOnTheGround() {
        // The base set has no telemetry sender, clock or arming reasons, and with it an accepted
        // upload leads straight to the start command. With these added, the control goes through
        // mode switch and arming first. This replaces the control, so it is called before a dialog
        // is opened.
        ReconRunControl::Hooks hooks = baseHooks;
        hooks.sendTelemetry = [this](TelemetryEvent event) { sent.push_back(std::move(event)); };
        hooks.clock = &clock;
        hooks.lastMessageId = [this] { return messageId; };
        // Reports a reason only if its message is newer than `after`. With the last message at 7,
        // an entry with id 5 is stale and gives nothing, while id 8 is returned.
        hooks.armingReason = [this](int systemId, int after) -> std::optional<QString> {
            const auto found = reasons.find(systemId);
            if (found == reasons.end() || found->second.first <= after) return std::nullopt;
            return found->second.second;
        };
        recons = std::make_unique<ReconRunControl>(books, *runs, std::move(hooks));
    }

    // The map's with() yields a changed map that has to be assigned back. Only the state changes
    // here; a control that waits for it learns of it through sync().
    void setVehicle(const DroneStatus& vehicle) {
        telemetry.vehicles = telemetry.vehicles.with(vehicle.systemId, vehicle);
    }

    void placeGuide(int systemId, GeoCoordinate point) { books.guides.put(systemId, VehicleGuide{point}); }

    // Both at() and std::get throw on a missing entry or another event type, which fails the test
    // instead of reading garbage. The reference is good until the next upload is recorded.
    const ReconMission& uploaded(std::size_t index) const {
        return std::get<MissionReconUploadRequested>(uploads.at(index)).recon;
    }

    // Guide, dialog with these values, upload accepted: the run is flying.
    void startRun(ReconSettings settings) {
        // The order matters: the tap needs the guide, close() needs the dialog the tap opened, and
        // the acceptance needs the upload sent on closing. After armingOnTheGround() this ends
        // with the mode or arm request, not yet with the start.
        placeGuide(1, kTarget);
        recons->onReconTap(1);
        dialog.close(settings);
        recons->onReconUploaded(true);
    }

    static constexpr GeoCoordinate kTarget{24.003, 121.0};  // about 330 m north
    // The third value comes back as the 40 m reconnaissance altitude, the fourth as the standoff
    // of 100 m used for the racetrack.
    static constexpr ReconSettings kSettings{30.0, 10.0, 40.0, 100.0};

    // Moves only through advance(), so the waits for a mode or a reason take no real time. It is
    // declared before the controls and therefore outlives them.
    FakeClock clock;
    ReconRunControl::Hooks baseHooks;
    int messageId = 7;
    // Per system id, the message id and text of the newest reason the vehicle gave.
    std::map<int, std::pair<int, QString>> reasons;
    FlightViewBookkeeping books;
    TelemetryState telemetry;
    MissionPlanningState planning;
    std::vector<TelemetryEvent> sent;
    std::vector<MissionPlanningEvent> uploads;
    std::vector<QString> snacks;
    DialogGate dialog;
    // Declared before `recons`, so it is destroyed after the control that refers to it.
    std::unique_ptr<MissionRunControl> runs;
    std::unique_ptr<ReconRunControl> recons;
};

TEST_F(ReconRunTest, APointTooCloseToTheVehicleIsRefusedWithoutADialog) {
    // At latitude 24 a degree of longitude is about 102 km, so 0.000005 degrees come to 0.5 m.
    placeGuide(1, {24.0, 121.000005});  // about half a metre
    recons->onReconTap(1);
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("P 點離飛機太近，無法規劃偵察航線")});
    EXPECT_EQ(dialog.opened, 0);
    EXPECT_FALSE(recons->preview());
}

TEST_F(ReconRunTest, WhatTheVehicleMustReportBeforeARunCanBePlanned) {
    struct Case {
        std::function<void(DroneStatus&)> change;
        QString text;
    };
    const std::vector<Case> cases{
        {[](DroneStatus& v) { v.autopilot = AutopilotKind::unknown; },
         QStringLiteral("尚未辨識 #1 號機的飛控，無法偵察")},
        {[](DroneStatus& v) { v.home.reset(); }, QStringLiteral("尚未收到 Home 位置，無法起飛")},
        {[](DroneStatus& v) { v.position.reset(); },
         QStringLiteral("尚未收到 #1 號機的位置，無法規劃偵察航線")},
    };
    for (const Case& c : cases) {
        // Each pass starts from a complete vehicle, so exactly one thing is missing and the
        // message can be tied to it.
        DroneStatus vehicle = groundVehicle(1);
        c.change(vehicle);
        telemetry.vehicles = telemetry.vehicles.with(1, vehicle);
        snacks.clear();
        placeGuide(1, kTarget);
        recons->onReconTap(1);
        EXPECT_EQ(snacks, std::vector<QString>{c.text});
        EXPECT_EQ(dialog.opened, 0);
    }
    // An ArduPilot vehicle needs no home position.
    DroneStatus ardupilot = groundVehicle(1);
    ardupilot.autopilot = AutopilotKind::arduPilot;
    ardupilot.home.reset();
    telemetry.vehicles = telemetry.vehicles.with(1, ardupilot);
    // No guide is placed here; the tap works from the one put in the loop's last pass.
    recons->onReconTap(1);
    EXPECT_EQ(dialog.opened, 1);
}

TEST_F(ReconRunTest, ThePreviewFollowsTheStandoffAndCancellingDropsTheGuide) {
    placeGuide(1, kTarget);
    recons->onReconTap(1);
    ASSERT_EQ(dialog.opened, 1);
    ASSERT_TRUE(recons->preview());
    EXPECT_TRUE(recons->preview()->preview);
    EXPECT_EQ(recons->preview()->target, kTarget);
    const GeoCoordinate takeoff{24.0, 121.0};
    // Before anything is typed, the preview is already drawn with a standoff of 100.
    EXPECT_EQ(recons->preview()->outline, reconRacetrackOutline(takeoff, kTarget, 100.0));

    dialog.onStandoff(std::nullopt);  // 5 m typed: not a valid standoff
    EXPECT_FALSE(recons->preview());
    EXPECT_TRUE(recons->overlays().empty());
    dialog.onStandoff(150.0);
    ASSERT_TRUE(recons->preview());
    EXPECT_EQ(recons->preview()->outline, reconRacetrackOutline(takeoff, kTarget, 150.0));

    // An empty answer is a cancelled dialog: preview and guide go, and nothing is uploaded.
    dialog.close(std::nullopt);
    EXPECT_FALSE(recons->preview());
    EXPECT_FALSE(books.guides.contains(1));
    EXPECT_TRUE(uploads.empty());
}

TEST_F(ReconRunTest, TheRunStartsOnlyAfterTheVehicleAcceptedTheUpload) {
    placeGuide(1, kTarget);
    recons->onReconTap(1);
    dialog.close(kSettings);
    ASSERT_EQ(uploads.size(), 1u);
    const auto& request = std::get<MissionReconUploadRequested>(uploads[0]);
    EXPECT_EQ(request.linkId, 1);
    EXPECT_EQ(request.systemId, 1);
    EXPECT_EQ(request.autopilot, AutopilotKind::px4);
    EXPECT_EQ(request.recon.takeoff, (GeoCoordinate{24.0, 121.0}));
    EXPECT_EQ(request.recon.target, kTarget);
    EXPECT_EQ(request.recon.racetrack, *reconRacetrack({24.0, 121.0}, kTarget, 100.0));
    EXPECT_EQ(request.recon.reconAltitudeM, 40.0);
    // A new run carries no start index; only a resumed one does.
    EXPECT_FALSE(request.recon.startIndex);
    EXPECT_FALSE(books.guides.contains(1));
    // Closing the dialog sends the upload alone. Starting now could make the vehicle fly whatever
    // mission it held before.
    EXPECT_TRUE(sent.empty());
    // One upload at a time: no other vehicle is offered a run meanwhile.
    EXPECT_FALSE(recons->reconAllowed(*telemetry.vehicles.find(2)));

    recons->onReconUploaded(true);
    ASSERT_TRUE(books.recons.contains(1));
    // The vehicle is still disarmed, yet the start goes out at once, because the base hooks do no
    // arming.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<TelemetryMissionRunRequested>(sent[0]).command, MissionRunCommand::start);
    EXPECT_EQ(books.runOf(1).pendingCommand, MissionRunCommand::start);
    const std::vector<ReconOverlay> overlays = recons->overlays();
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_FALSE(overlays[0].preview);
    EXPECT_EQ(overlays[0].outline, reconRacetrackOutline({24.0, 121.0}, kTarget, 100.0));
    // The acceptance ends the upload, so the other vehicle may be offered a run again even though
    // the first one is under way.
    EXPECT_TRUE(recons->reconAllowed(*telemetry.vehicles.find(2)));
}

// The mode list matters as much as the current mode: the expected GUIDED with number 4 is the
// entry from this list.
DroneStatus arduCopterIn(const QString& mode) {
    DroneStatus vehicle = groundVehicle(1);
    vehicle.autopilot = AutopilotKind::arduPilot;
    vehicle.flightMode = mode;
    vehicle.availableModes = {{"STABILIZE", 0}, {"AUTO", 3}, {"GUIDED", 4}, {"LOITER", 5}, {"RTL", 6}};
    return vehicle;
}

TEST(ReconArmingMode, OnlyModesTheAutopilotCannotArmInAreLeftFirst) {
    EXPECT_EQ(reconArmingMode(arduCopterIn(QStringLiteral("AUTO"))), (FlightModeChoice{"GUIDED", 4}));
    EXPECT_EQ(reconArmingMode(arduCopterIn(QStringLiteral("RTL"))), (FlightModeChoice{"GUIDED", 4}));
    EXPECT_EQ(reconArmingMode(arduCopterIn(QStringLiteral("LOITER"))), std::nullopt);
    DroneStatus px4 = groundVehicle(1);
    EXPECT_EQ(reconArmingMode(px4), std::nullopt);  // HOLD
    px4.flightMode = QStringLiteral("RTL");
    EXPECT_EQ(reconArmingMode(px4), (FlightModeChoice{"HOLD", 3}));
    DroneStatus noGuided = arduCopterIn(QStringLiteral("AUTO"));
    noGuided.availableModes = {{"AUTO", 3}};
    // An empty result has two meanings: the current mode can stay, as with LOITER, or there is no
    // GUIDED to switch to, as here.
    EXPECT_EQ(reconArmingMode(noGuided), std::nullopt);
}

// A landed ArduCopter left in AUTO: GUIDED first, the arming once GUIDED shows, the start once
// armed.
TEST_F(ReconRunTest, FromAModeTheVehicleCannotArmInTheRunSwitchesArmsThenStarts) {
    armingOnTheGround();
    setVehicle(arduCopterIn(QStringLiteral("AUTO")));
    startRun(kSettings);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<TelemetryFlightModeRequested>(sent[0]).mode, (FlightModeChoice{"GUIDED", 4}));
    EXPECT_EQ(recons->armingModeSwitch(), QStringLiteral("GUIDED"));

    // A report that still shows AUTO must neither repeat the mode request nor arm early.
    recons->sync(telemetry);
    EXPECT_EQ(sent.size(), 1u);  // still AUTO
    setVehicle(arduCopterIn(QStringLiteral("GUIDED")));
    recons->sync(telemetry);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::get<TelemetryMissionRunRequested>(sent[1]).command, MissionRunCommand::arm);
    // Six seconds go past the five at which the next test gets its message, so silence shows that
    // the wait was ended.
    clock.advance(std::chrono::seconds(6));  // the mode wait is over once the mode showed
    EXPECT_TRUE(snacks.empty());

    DroneStatus armed = arduCopterIn(QStringLiteral("GUIDED"));
    armed.armed = true;
    setVehicle(armed);
    recons->sync(telemetry);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(std::get<TelemetryMissionRunRequested>(sent[2]).command, MissionRunCommand::start);
    // With the start sent, no vehicle is left in the arming stage.
    EXPECT_FALSE(recons->armingFor());
}

TEST_F(ReconRunTest, AModeThatNeverShowsOrARefusedArmingEndsTheRunWithTheVehiclesReason) {
    armingOnTheGround();
    setVehicle(arduCopterIn(QStringLiteral("AUTO")));
    startRun(kSettings);
    // The mode stays AUTO, and at five seconds the wait gives up: the run leaves the books and the
    // pilot is told which mode did not appear.
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("#1 號機未切換到 GUIDED 模式，偵察未開始")});
    EXPECT_TRUE(books.recons.empty());

    // In LOITER it arms at once; the vehicle refuses and its reason comes just after.
    snacks.clear();
    sent.clear();
    // Id 5 is older than the last message id 7, so this text must not be taken as the reason for
    // the coming refusal.
    reasons[1] = {5, QStringLiteral("PreArm: an older text")};
    setVehicle(arduCopterIn(QStringLiteral("LOITER")));
    startRun(kSettings);
    ASSERT_EQ(sent.size(), 1u);
    // The refusal drops the run at once, but the message is held back for a moment so that the
    // vehicle's own reason can be added.
    recons->onCommandFailure(Failure::commandRejected(QStringLiteral("vehicle 1 rejected arm: failed"),
                                                      QStringLiteral("failed"), 1, 1));
    EXPECT_TRUE(books.recons.empty());
    EXPECT_TRUE(snacks.empty());
    // Id 8 is newer than 7, so this text is attached when the second is over.
    reasons[1] = {8, QStringLiteral("Arm: Mode requires mission")};
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("#1 號機未解鎖，偵察未開始：Arm: Mode requires mission")});

    // Without a reason in time, the plain text.
    snacks.clear();
    reasons.clear();
    startRun(kSettings);
    recons->onCommandFailure(Failure::commandRejected(QStringLiteral("vehicle 1 rejected arm: failed"),
                                                      QStringLiteral("failed"), 1, 2));
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("#1 號機未解鎖，偵察未開始")});
}

TEST_F(ReconRunTest, ARefusedOrOutdatedUploadStartsNothing) {
    placeGuide(1, kTarget);
    recons->onReconTap(1);
    dialog.close(kSettings);
    // A refused first upload leaves no message from this control, unlike a refused altitude
    // change.
    recons->onReconUploaded(false);
    EXPECT_TRUE(books.recons.empty());
    EXPECT_FALSE(books.guides.contains(1));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(snacks.empty());

    // Airborne by the time the vehicle accepted.
    placeGuide(1, kTarget);
    recons->onReconTap(1);
    dialog.close(kSettings);
    DroneStatus climbing = groundVehicle(1);
    climbing.armed = true;
    // The state is checked again on acceptance, since it may have changed during the upload. Armed
    // at 12 m, the vehicle no longer fits a run planned from the ground, so no command is sent.
    climbing.position->altitude = 12.0;
    telemetry.vehicles = telemetry.vehicles.with(1, climbing);
    recons->onReconUploaded(true);
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("#1 號機狀態已改變，偵察未開始")});
    EXPECT_TRUE(books.recons.empty());
    EXPECT_TRUE(sent.empty());
}

TEST_F(ReconRunTest, ChecksAfterTheDialogStopQuietlyOrTellWhy) {
    placeGuide(1, kTarget);
    recons->onReconTap(1);
    // Set while the dialog is open, so only a check made after closing can notice it.
    planning.transferring = true;
    dialog.close(kSettings);
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("任務傳輸進行中")});
    EXPECT_TRUE(uploads.empty());

    planning.transferring = false;
    // The blocked upload kept the guide: none is placed here, and still a dialog opens for close()
    // to resume.
    recons->onReconTap(1);
    // The settings were entered for vehicle 1, so a changed selection must stop the upload.
    telemetry.selectedSystemId = 2;
    dialog.close(kSettings);
    EXPECT_EQ(snacks.back(), QStringLiteral("載具已切換，指令未送出"));
    EXPECT_TRUE(uploads.empty());
}

TEST_F(ReconRunTest, AnAltitudeChangeResumesAfterTheNearestRacetrackPoint) {
    startRun(kSettings);
    ReconMission twelve = books.recons.at(1);
    // Twelve points give a known last index of 11. The copy is written back so that the books and
    // the argument passed below agree.
    twelve.racetrack.resize(12);
    books.recons[1] = twelve;
    DroneStatus flying = groundVehicle(1);
    flying.armed = true;
    const GeoCoordinate nearLast = twelve.racetrack[11];
    // Adds 0.00001 degrees of latitude, about 1 m, so point 11 is the nearest without being hit
    // exactly.
    flying.position = GeoPosition{nearLast.latitude + 0.00001, nearLast.longitude, 40.0};

    recons->changeReconAltitude(flying, twelve, 55.0);
    ASSERT_EQ(uploads.size(), 2u);
    // Nearest is 11, the next would be 12, and on a track of twelve points that wraps to 0.
    EXPECT_EQ(uploaded(1), twelve.atAltitude(0, 55.0));
    // A second change waits for the first.
    recons->changeReconAltitude(flying, twelve, 60.0);
    EXPECT_EQ(snacks.back(), QStringLiteral("任務傳輸進行中"));
    EXPECT_EQ(uploads.size(), 2u);

    // Counted beforehand to show that an accepted altitude change sends no second start.
    const std::size_t runCommands = sent.size();
    recons->onReconUploaded(true);
    EXPECT_EQ(books.recons.at(1).reconAltitudeM, 55.0);
    EXPECT_EQ(snacks.back(), QStringLiteral("#1 號機偵察高度改為 55 m，繼續繞行"));
    EXPECT_EQ(sent.size(), runCommands);

    recons->changeReconAltitude(flying, books.recons.at(1), 70.0);
    // The books still hold 55 since the new altitude is entered only on acceptance; a refusal
    // therefore needs nothing undone.
    recons->onReconUploaded(false);
    EXPECT_EQ(books.recons.at(1).reconAltitudeM, 55.0);
    EXPECT_EQ(snacks.back(), QStringLiteral("#1 號機偵察高度未變更，維持原高度繞行"));
}

TEST_F(ReconRunTest, ResumeIndexTakesTheFirstOfEquallyNearPoints) {
    const std::vector<GeoCoordinate> track{{24.0, 121.0}, {24.001, 121.0}, {24.0, 121.0}};
    // Points 0 and 2 are the same place. Taking the first gives 0 + 1 = 1; taking the last would
    // wrap round to 0 and skip the middle point. An empty track has no index to give.
    EXPECT_EQ(reconResumeIndex(track, {24.0, 121.0}), 1);
    EXPECT_EQ(reconResumeIndex(track, {24.001, 121.0}), 2);
    EXPECT_EQ(reconResumeIndex({}, {24.0, 121.0}), std::nullopt);
}

TEST_F(ReconRunTest, ARunIsForgottenOnceItsVehicleLandedAndDisarmedWithNothingPending) {
    startRun(kSettings);
    DroneStatus vehicle = groundVehicle(1);
    vehicle.armed = true;
    vehicle.flightMode = QStringLiteral("MISSION");
    telemetry.vehicles = telemetry.vehicles.with(1, vehicle);
    // startRun left the start command pending, so the run control is synced first and sees the
    // vehicle in MISSION before finished runs are looked for.
    runs->sync(telemetry);
    recons->dropFinishedRecons(telemetry);
    EXPECT_TRUE(books.recons.contains(1));

    vehicle.flightMode = QStringLiteral("LAND");
    vehicle.armed = false;
    telemetry.vehicles = telemetry.vehicles.with(1, vehicle);
    runs->sync(telemetry);
    // The phase still reads start after landing, so the run is dropped for the landed and disarmed
    // vehicle and not for a change of phase.
    ASSERT_EQ(books.runOf(1).phase, MissionRunPhase::start);
    recons->dropFinishedRecons(telemetry);
    EXPECT_TRUE(books.recons.empty());
    EXPECT_TRUE(recons->overlays().empty());
}

}  // namespace
}  // namespace kestrix
