// Pictures of the command bar on the main screen and of each command dialog on the dark theme,
// for a person to look at (saved only with KESTRIX_SCREENSHOT_DIR set).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "command_fixture.h"
#include "fake_holders.h"
#include "flight_view/altitude_dialog.h"
#include "flight_view/command_bar.h"
#include "flight_view/dangerous_command_dialog.h"
#include "flight_view/map_page.h"
#include "flight_view/speed_dialog.h"
#include "flight_view/takeoff_dialog.h"
#include "screenshot_support.h"

namespace kestrix {
namespace {

using namespace testing_support;
using test::DarkTheme;

// Pending events are run after show() so that layout and first paint are done before the grab. A
// null image fails the test but does not stop it, so the later pictures are still taken.
void save(QWidget& widget, const char* name) {
    widget.show();
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    EXPECT_FALSE(image.isNull());
    test::saveScreenshot(image, name);
}

TEST(CommandScreenshots, TheBarOnTheMainScreenAndEveryDialog) {
    // Declared before any widget, so the theme is in place when they are built and is torn down
    // last.
    DarkTheme theme;
    PageOverFakes fakes;
    MapPage& page = fakes.page;
    DroneStatus one = groundVehicle(1);
    TelemetryState state = stateWith({{1, one}, {2, groundVehicle(2)}}, 1);
    // with() returns the changed map, so the result has to be assigned back. The entry for vehicle
    // 1, the selected one, is what switches the takeoff button to its sending label.
    state.pendingCommands =
        state.pendingCommands.with(1, PendingFlightCommand{MissionRunCommand::takeoff, {}});
    fakes.telemetry->push(state);
    // Fatal on purpose: with the bar hidden, the pictures below would show nothing of interest.
    ASSERT_FALSE(page.commandBar()->isHidden());
    EXPECT_EQ(page.commandBar()->button("flight-cmd-takeoff")->label(), QStringLiteral("送出中"));
    save(page, "command_bar_sending.png");
    // The same vehicles without the pending entry bring the bar back to its idle look for the
    // second picture.
    fakes.telemetry->push(stateWith({{1, one}, {2, groundVehicle(2)}}, 1));
    save(page, "command_bar.png");

    // The parent must be declared before the dialogs. They live on the stack and are destroyed
    // first, which detaches them, so the parent never tries to delete them.
    QWidget screen;
    screen.resize(800, 600);
    // Dialogs at their own size, as they open.
    const auto saveDialog = [](QWidget& dialog, const char* name) {
        // Run on every save, so a dialog pictured twice is fitted again to its changed content.
        dialog.adjustSize();
        save(dialog, name);
    };
    DangerousCommandDialog confirm(
        QStringLiteral("降落"),
        QStringLiteral("要對 #1 號機送出「降落」嗎？固定翼 ArduPilot 會回 Home 進場，可能先爬升。"
                       "其他機型在目前位置降落。"),
        &screen);
    saveDialog(confirm, "command_dialog_confirm.png");
    TakeoffDialog takeoff(1, &screen);
    saveDialog(takeoff, "command_dialog_takeoff.png");
    ChangeAltitudeDialog altitude(QStringLiteral(" #1 號機 "), 52.4, &screen);
    saveDialog(altitude, "command_dialog_altitude.png");
    ChangeSpeedDialog speed(0.5, QStringLiteral(" #1 號機 "), &screen);
    saveDialog(speed, "command_dialog_speed_invalid.png");
    // Typing a new value into the open dialog replaces the starting 0.5, so one dialog serves both
    // the invalid and the normal picture.
    speed.field()->setText(QStringLiteral("36"));
    saveDialog(speed, "command_dialog_speed.png");
}

}  // namespace
}  // namespace kestrix
