// Ctrl+Alt+Shift+P in the whole program with a simulated vehicle online: it does nothing while
// the mission delete question lies over the main screen, and when it opens the setup page it
// takes the message on screen away.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "event_wait.h"
#include "flight_view/map_page.h"
#include "flight_view/snack_bar_host.h"
#include "mission/mission_delete_dialog.h"
#include "program_rig.h"
#include "simvehicle/simulator.h"
#include "telemetry/telemetry_bloc.h"
#include "vehicle_setup/page/vehicle_config_page.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Sends the key to the widget that has the focus, as a keyboard would, so the shortcut has to work
// from wherever the focus lies. The window stands in when nothing has it.
void pressHotkey(QWidget& window) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
}

TEST(SetupHotkeyEndToEnd, NothingOverTheDeleteQuestionAndTheMessageGoesWhenThePageOpens) {
    ProgramRig rig;
    ASSERT_TRUE(rig.ready());
    sim::Simulator simulator;
    sim::VehicleConfig config;
    config.autopilot = sim::Autopilot::px4;
    simulator.add_vehicle(config, rig.vehicleLink());
    simulator.start();
    // A selected vehicle shows that the simulator's telemetry has reached the program.
    ASSERT_TRUE(rig.waitFor([&] { return rig.telemetry->state().selected() != nullptr; }, 30s));
    // Null while no setup page exists in the window; searched anew at each call.
    auto setupPage = [&] { return rig.window->findChild<VehicleConfigPage*>(); };

    auto question = showMissionDeleteDialog(rig.page);
    MissionDeleteDialog* dialog = nullptr;
    // The wait also fills in the pointer used below.
    ASSERT_TRUE(rig.waitFor([&] { return (dialog = rig.window->findChild<MissionDeleteDialog*>()) != nullptr; }, 5s));
    pressHotkey(*rig.window);
    // Gives a page opened by mistake time to appear before its absence is checked.
    rig.pause(300ms);
    EXPECT_EQ(setupPage(), nullptr);
    EXPECT_TRUE(dialog->isVisible());
    rig.screenshot(QStringLiteral("setup_hotkey_under_delete_question"));
    rig.click(dialog->cancelButton());
    // Closing may delete the dialog or just hide it, so it is searched for again instead of using
    // the earlier pointer.
    ASSERT_TRUE(rig.waitFor([&] { return rig.window->findChild<MissionDeleteDialog*>() == nullptr ||
                                         !rig.window->findChild<MissionDeleteDialog*>()->isVisible(); },
                            5s));

    rig.page->snack(QStringLiteral("任務已上傳"));
    // Makes sure the message is up first; otherwise the empty text checked later would prove
    // nothing.
    ASSERT_EQ(rig.page->snackBar()->currentText(), QStringLiteral("任務已上傳"));
    pressHotkey(*rig.window);
    ASSERT_TRUE(rig.waitFor([&] { return setupPage() != nullptr; }, 5s));
    EXPECT_TRUE(rig.page->snackBar()->currentText().isEmpty());
    rig.pause(500ms);
    rig.screenshot(QStringLiteral("setup_hotkey_opened"));
    // Turns null when the page is destroyed, so the wait below shows that leaving deletes the page
    // and does not merely hide it.
    QPointer<VehicleConfigPage> page = setupPage();
    page->leave();
    EXPECT_TRUE(rig.waitFor([&] { return !page; }, 5s));
    simulator.stop();
}

}  // namespace
}  // namespace kestrix::e2e
