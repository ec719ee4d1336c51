// The command flows: what each asks, what it re-checks after the dialog, and what reaches the
// telemetry state holder.
#include <gtest/gtest.h>

#include <QLabel>
#include <functional>

#include "command_fixture.h"
#include "flight_view/dangerous_command_dialog.h"
#include "flight_view/takeoff_dialog.h"

namespace kestrix {
namespace {

using namespace testing_support;

// The one message a flow shows when the selected vehicle is no longer the one the dialog was
// opened for.
const QString kSwitched = QStringLiteral("載具已切換，指令未送出");

// Answers the open dialog with "確認送出", typing the value first into a value dialog.
void confirmOpenDialog(CommandFlowFixture& f, const QString& value = {}) {
    // dialog() skips answered dialogs, so this finds the one still waiting. A failed ASSERT here
    // leaves only this helper and the calling test goes on, which is why callers check the
    // recorded commands themselves.
    CommandDialog* dialog = f.dialog<CommandDialog>();
    ASSERT_NE(dialog, nullptr);
    // setText() replaces any starting value of the dialog. Plain confirmation dialogs have no
    // field, so the value is ignored for them.
    if (auto* valueDialog = qobject_cast<CommandValueDialog*>(dialog)) valueDialog->field()->setText(value);
    // A click on a disabled button does nothing, so without this check an invalid value would look
    // like a flow that decided not to send.
    ASSERT_TRUE(dialog->confirmButton()->isEnabled());
    dialog->confirmButton()->click();
    // The flow's result may travel through posted events, so they are processed before the caller
    // looks at the holder.
    CommandFlowFixture::settle();
}

TEST(FlightCommandFlows, TakeOffSendsTheAltitudeForTheVehicleAndRemembersIt) {
    CommandFlowFixture f;
    DroneStatus vehicle = groundVehicle(1);
    // A link number different from the system number shows that each ends up in its own field of
    // the request.
    vehicle.linkId = 4;
    f.show({{1, vehicle}}, 1);
    f.commands->onTakeoffTap();
    ASSERT_NE(f.dialog<TakeoffDialog>(), nullptr);
    confirmOpenDialog(f, QStringLiteral("30"));
    ASSERT_EQ(f.telemetry->commands.size(), 1u);
    // The whole request is compared, so a field filled in by mistake would fail the test as well.
    EXPECT_EQ(f.telemetry->commands[0],
              (TelemetryMissionRunRequested{
                  .command = MissionRunCommand::takeoff, .linkId = 4, .systemId = 1, .altitude = 30.0}));
    // The climb target is kept in the books, where a later change of altitude during the climb can
    // find and replace it.
    EXPECT_EQ(f.books.takeoffAltitudes.at(1), 30.0);
}

TEST(FlightCommandFlows, ASelectionChangedDuringTheDialogSendsNothing) {
    struct Case {
        const char* name;
        // Arm starts from a disarmed vehicle, since an armed one is not offered arming. The other
        // cases start armed.
        bool armed;
        std::function<void(FlightCommands&)> tap;
        QString value;
    };
    const std::vector<Case> cases{
        {"arm", false, [](FlightCommands& c) { c.onArmTap(); }, {}},
        {"disarm", true, [](FlightCommands& c) { c.onDisarmTap(); }, {}},
        {"take off", true, [](FlightCommands& c) { c.onTakeoffTap(); }, "30"},
        {"altitude", true, [](FlightCommands& c) { c.onChangeAltitudeTap(); }, "40"},
        {"speed", true, [](FlightCommands& c) { c.onChangeSpeedTap(); }, "36"},
        {"land", true, [](FlightCommands& c) { c.onLandTap(); }, {}},
        {"mode",
         true,
         [](FlightCommands& c) {
             // RTL is used because it asks for confirmation. A mode such as LOITER is sent at once
             // and leaves no dialog during which the selection could change.
             c.requestFlightMode({"RTL", 5});
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFlowFixture f;
        DroneStatus one = groundVehicle(1);
        one.armed = c.armed;
        // Vehicle 2 is armed on the ground and could take most of these commands itself, so a flow
        // that read the selection again without comparing it would send to the wrong vehicle.
        f.show({{1, one}, {2, groundVehicle(2)}}, 1);
        c.tap(*f.commands);
        // The selection moves after the tap and before the answer, while the dialog opened for
        // vehicle 1 is still waiting.
        f.select(2);
        confirmOpenDialog(f, c.value);
        // Exactly one message is expected. Mode changes are recorded in a list of their own, so
        // both lists have to stay empty.
        EXPECT_EQ(f.snacks, std::vector<QString>{kSwitched});
        EXPECT_TRUE(f.telemetry->commands.empty());
        EXPECT_TRUE(f.telemetry->modes.empty());
    }
}

TEST(FlightCommandFlows, WhatChangedDuringTheDialogStopsTheCommandQuietly) {
    struct Case {
        const char* name;
        // A change may touch the vehicle or the state around it, because either can withdraw the
        // take-off that was on offer when the button was tapped.
        std::function<void(DroneStatus&, TelemetryState&)> change;
    };
    const std::vector<Case> cases{
        {"disarmed", [](DroneStatus& v, TelemetryState&) { v.armed = false; }},
        {"airborne", [](DroneStatus& v, TelemetryState&) { v.position->altitude = 5.0; }},
        {"pending",
         [](DroneStatus&, TelemetryState& s) {
             // The waiting command is arm, not take-off: one pending command blocks the others
             // too.
             s.pendingCommands = s.pendingCommands.with(1, PendingFlightCommand{MissionRunCommand::arm, {}});
         }},
        {"busy", [](DroneStatus&, TelemetryState& s) { s.ackBusySince = s.ackBusySince.with(1, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFlowFixture f;
        f.show({{1, groundVehicle(1)}}, 1);
        f.commands->onTakeoffTap();
        DroneStatus vehicle = groundVehicle(1);
        // The state starts without vehicles because the edited vehicle is put in only after the
        // change has run. Put in earlier, the map would hold the unedited copy.
        TelemetryState state = stateWith({}, 1);
        c.change(vehicle, state);
        state.vehicles = SharedMap<int, DroneStatus>(std::map<int, DroneStatus>{{1, vehicle}});
        f.telemetry->push(state);
        // The dialog judges just the typed altitude, so it can still be confirmed. Stopping the
        // command is left to the check the flow makes after the answer.
        confirmOpenDialog(f, QStringLiteral("30"));
        // The selected vehicle is still the same one, so unlike a changed selection this gives no
        // message.
        EXPECT_TRUE(f.snacks.empty());
        EXPECT_TRUE(f.telemetry->commands.empty());
        // An altitude that was not sent must not be remembered, or later steps would treat the
        // vehicle as climbing to it.
        EXPECT_FALSE(f.books.takeoffAltitudes.contains(1));
    }
}

TEST(FlightCommandFlows, MissingHomeOrPositionIsToldBeforeAnyDialog) {
    CommandFlowFixture f;
    DroneStatus px4 = groundVehicle(1);
    // Without a home position both take-off and change of altitude are refused, each with its own
    // message.
    px4.home.reset();
    f.show({{1, px4}}, 1);
    f.commands->onTakeoffTap();
    f.commands->onChangeAltitudeTap();
    // A fresh vehicle has its home position again, so the missing position alone causes the third
    // message.
    DroneStatus noPosition = groundVehicle(1);
    noPosition.position.reset();
    f.show({{1, noPosition}}, 1);
    f.commands->onChangeAltitudeTap();
    // The vector is compared in order, so each tap must give one message, in the sequence of the
    // taps.
    EXPECT_EQ(f.snacks, (std::vector<QString>{QStringLiteral("尚未收到 Home 位置，無法起飛"),
                                              QStringLiteral("尚未收到 Home 位置，無法變更高度"),
                                              QStringLiteral("尚未收到機體位置，無法變更高度")}));
    EXPECT_EQ(f.dialog<CommandDialog>(), nullptr);

    // ArduPilot takes off without a home position.
    DroneStatus arduPilot = px4;
    arduPilot.autopilot = AutopilotKind::arduPilot;
    f.show({{1, arduPilot}}, 1);
    f.commands->onTakeoffTap();
    EXPECT_NE(f.dialog<TakeoffDialog>(), nullptr);
}

TEST(FlightCommandFlows, NothingSelectedOrCancelledSendsNothing) {
    CommandFlowFixture f;
    // The vehicle is known but not selected, so the handlers have no target and must return before
    // they open a dialog.
    f.show({{1, groundVehicle(1)}}, std::nullopt);
    f.commands->onArmTap();
    f.commands->onTakeoffTap();
    f.commands->onLandTap();
    f.commands->onChangeSpeedTap();
    f.commands->onChangeAltitudeTap();
    // LOITER would open no dialog in any case. What shows that it was dropped is the empty list of
    // modes at the end of the test.
    f.commands->requestFlightMode({"LOITER", 5});
    EXPECT_EQ(f.dialog<CommandDialog>(), nullptr);

    // Selecting keeps the vehicles already shown. Land now has a target and opens its dialog, so
    // the empty lists below are due to the cancelled answer.
    f.select(1);
    f.commands->onLandTap();
    CommandDialog* dialog = f.dialog<DangerousCommandDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->cancelButton()->click();
    CommandFlowFixture::settle();
    EXPECT_TRUE(f.telemetry->commands.empty());
    EXPECT_TRUE(f.telemetry->modes.empty());
}

TEST(FlightCommandFlows, LandAsksWithItsOwnTextAndEndsTheGuidedFlight) {
    CommandFlowFixture f;
    f.show({{3, groundVehicle(3, 20.0)}}, 3);
    // The guide is in the books as flying, so that its removal after the confirmed landing can be
    // seen.
    f.books.guides.put(3, VehicleGuide{.point = {24.8, 121.0}, .flying = true});
    f.commands->onLandTap();
    auto* dialog = f.dialog<DangerousCommandDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("降落"));
    EXPECT_EQ(dialog->messageLabel()->text(),
              QStringLiteral("要對 #3 號機送出「降落」嗎？固定翼 ArduPilot 會回 Home 進場，可能先爬升。"
                             "其他機型在目前位置降落。"));
    confirmOpenDialog(f);
    // Once landing is sent the vehicle no longer heads for the guide's point. A guide left behind
    // would still mark it as airborne and block a later take-off.
    EXPECT_FALSE(f.books.guides.contains(3));
    ASSERT_EQ(f.telemetry->commands.size(), 1u);
    EXPECT_EQ(f.telemetry->commands[0].command, MissionRunCommand::land);

    // Arm uses the plain question.
    f.show({{3,
             [] {
                 // The vehicle is back at altitude 0 and disarmed, the state in which arming is
                 // offered.
                 DroneStatus v = groundVehicle(3);
                 v.armed = false;
                 return v;
             }()}},
           3);
    // The confirmed landing dialog may still be a child of the screen. The lookup passes over it
    // because it is answered, and so returns the new one.
    f.commands->onArmTap();
    EXPECT_EQ(f.dialog<DangerousCommandDialog>()->messageLabel()->text(),
              QStringLiteral("要對 #3 號機送出「解鎖」嗎？"));
}

TEST(FlightCommandFlows, ANewAltitudeReachesAGuidedFlight) {
    // Flying a guide: the guide goes again to its point at the new altitude, no change of altitude.
    {
        CommandFlowFixture f;
        f.show({{1, groundVehicle(1, 25.0)}}, 1);
        // No take-off altitude is recorded and the guide is not waiting for a climb, so the
        // vehicle is already on its way to the point.
        f.books.guides.put(1, VehicleGuide{.point = {24.8, 121.0}, .flying = true, .altitudeM = 25.0});
        f.commands->onChangeAltitudeTap();
        confirmOpenDialog(f, QStringLiteral("40"));
        ASSERT_EQ(f.telemetry->commands.size(), 1u);
        EXPECT_EQ(f.telemetry->commands[0], (TelemetryMissionRunRequested{.command = MissionRunCommand::guide,
                                                                          .linkId = 1,
                                                                          .systemId = 1,
                                                                          .latitude = 24.8,
                                                                          .longitude = 121.0,
                                                                          .altitude = 40.0}));
        // The stored guide takes the new altitude too, so the books agree with what was sent.
        EXPECT_EQ(f.books.guides.find(1)->altitudeM, 40.0);
    }
    // Climbing after a take-off with a guide waiting: the climb changes and the guide follows.
    {
        CommandFlowFixture f;
        f.show({{1, groundVehicle(1, 8.0)}}, 1);
        // At 8 m the vehicle is still below its 20 m target and the guide waits for the climb to
        // end. Sending the guide now would cut into that climb.
        f.books.takeoffAltitudes[1] = 20.0;
        f.books.guides.put(
            1,
            VehicleGuide{.point = {24.8, 121.0}, .flying = true, .waitingForClimb = true, .altitudeM = 20.0});
        f.commands->onChangeAltitudeTap();
        confirmOpenDialog(f, QStringLiteral("35"));
        // One command goes out, the change of altitude. The waiting guide is updated in the books
        // and not sent yet.
        ASSERT_EQ(f.telemetry->commands.size(), 1u);
        EXPECT_EQ(f.telemetry->commands[0].command, MissionRunCommand::changeAltitude);
        EXPECT_EQ(f.telemetry->commands[0].altitude, 35.0);
        // Both records move from 20 to 35 together. If the guide kept 20, it would later take the
        // vehicle back down from the altitude just asked for.
        EXPECT_EQ(f.books.takeoffAltitudes.at(1), 35.0);
        EXPECT_EQ(f.books.guides.find(1)->altitudeM, 35.0);
    }
}

TEST(FlightCommandFlows, ChangeSpeedSendsMetresPerSecond) {
    CommandFlowFixture f;
    f.show({{1, groundVehicle(1, 30.0)}}, 1);
    f.commands->onChangeSpeedTap();
    // The dialog is filled in km/h and the request carries m/s: 36 / 3.6 = 10.
    confirmOpenDialog(f, QStringLiteral("36"));
    ASSERT_EQ(f.telemetry->commands.size(), 1u);
    EXPECT_EQ(f.telemetry->commands[0].command, MissionRunCommand::changeSpeed);
    EXPECT_DOUBLE_EQ(f.telemetry->commands[0].speed, 10.0);
}

TEST(FlightModeRequest, OnlyModesThatClimbOrReturnAreConfirmed) {
    CommandFlowFixture f;
    DroneStatus vehicle = groundVehicle(2);
    vehicle.linkId = 3;
    f.show({{2, vehicle}}, 2);
    // LOITER neither climbs nor returns, so the request goes out without a question, carrying link
    // 3 and system 2 of the selected vehicle.
    f.commands->requestFlightMode({"LOITER", 4});
    CommandFlowFixture::settle();
    EXPECT_EQ(f.dialog<CommandDialog>(), nullptr);
    ASSERT_EQ(f.telemetry->modes.size(), 1u);
    EXPECT_EQ(f.telemetry->modes[0], (TelemetryFlightModeRequested{{"LOITER", 4}, 3, 2}));

    // The lower-case name checks that the flow recognises a dangerous mode whatever its case.
    f.commands->requestFlightMode({"rtl", 5});
    auto* dialog = f.dialog<DangerousCommandDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("確認切換飛行模式"));
    EXPECT_TRUE(dialog->messageLabel()->text().startsWith(QStringLiteral("要將 #2 號機 切換為 ")));
    // Neither button holds the focus in this dialog, unlike the one built directly in the dialog
    // tests, where cancel has it.
    EXPECT_NE(dialog->focusWidget(), dialog->cancelButton());
    EXPECT_NE(dialog->focusWidget(), dialog->confirmButton());
    confirmOpenDialog(f);
    ASSERT_EQ(f.telemetry->modes.size(), 2u);
    // The name is sent exactly as it was requested; the comparison that ignores case does not
    // rewrite it.
    EXPECT_EQ(f.telemetry->modes[1].mode.name, QStringLiteral("rtl"));
}

TEST(FlightCommandFlows, AScreenGoneDuringTheDialogSendsNothing) {
    CommandFlowFixture f;
    f.show({{1, groundVehicle(1)}}, 1);
    f.commands->onLandTap();
    CommandDialog* dialog = f.dialog<CommandDialog>();
    ASSERT_NE(dialog, nullptr);
    // Only the object that runs the flows is destroyed. The dialog is a child of the fixture's
    // screen, so it lives on and can still be confirmed.
    f.commands.reset();
    // The answer now arrives after its receiver is gone, so it must not reach into the destroyed
    // object or send anything.
    dialog->confirmButton()->click();
    CommandFlowFixture::settle();
    EXPECT_TRUE(f.telemetry->commands.empty());
}

}  // namespace
}  // namespace kestrix
