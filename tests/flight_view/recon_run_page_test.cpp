// The main screen's reconnaissance and mission-run controls through their widgets: the guide
// point's "偵察" opens the real dialog with the dashed preview on the map, the upload goes to
// the planning state holder, the run starts once the upload was accepted, and the execution
// menu then offers the run rows. With KESTRIX_SCREENSHOT_DIR set, the screens are saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "fake_holders.h"
#include "flight_view/altitude_dialog.h"
#include "flight_view/dangerous_command_dialog.h"
#include "flight_view/guided_flight.h"
#include "flight_view/logo_menu.h"
#include "flight_view/map_page.h"
#include "flight_view/mission_run_control.h"
#include "flight_view/recon_run.h"
#include "flight_view/snack_bar_host.h"
#include "maps/map_view.h"
#include "mission/recon_dialog.h"
#include "screenshot_support.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using test::DarkTheme;
using testing_support::eventsOf;
using testing_support::flyingVehicle;
using testing_support::PageOverFakes;
using testing_support::stateWith;

// Grabs only when the picture is wanted.
void save(QWidget& widget, const char* name) {
    if (test::screenshotDir()) test::saveScreenshot(widget.grab().toImage(), name);
}

// A disarmed vehicle in HOLD at its home coordinate with altitude 0, the state from which a run
// has to arm before it can start. The tests change single fields of the returned copy and push it
// again.
DroneStatus groundVehicle() {
    DroneStatus status = flyingVehicle(1);
    status.position = GeoPosition{24.7869, 120.9972, 0.0};
    status.home = HomePosition{24.7869, 120.9972, 50.0};
    status.flightMode = QStringLiteral("HOLD");
    status.armed = false;
    status.groundSpeed = 0.0;
    return status;
}

// The main screen on the dark theme, its link connected.
struct Page : DarkTheme, PageOverFakes {
    // DarkTheme stands first among the bases, so it is constructed before the page. The connected
    // link is pushed and its events are processed here, so each test begins with a page that has
    // already seen the link.
    Page() : PageOverFakes({1400, 900}) {
        LinkState connected;
        connected.phase = LinkPhase::connected;
        link->push(connected);
        QApplication::processEvents();
    }
    // Filters the events recorded by the planning holder by type. The result is a new vector on
    // each call, so an index refers to the upload order at that moment.
    std::vector<MissionReconUploadRequested> uploads() const {
        return eventsOf<MissionReconUploadRequested>(*planning);
    }
};

TEST(ReconRunPageTest, FromTheGuidePointThroughTheDialogToTheStartedRun) {
    Page p;
    DroneStatus vehicle = groundVehicle();
    p.telemetry->push(stateWith({{1, vehicle}}, 1));
    const GeoCoordinate target{24.7899, 120.9992};
    // The tap on the map stores a guide for the selected vehicle 1. That guide is the target of
    // the reconnaissance, so it has to exist before onReconTap.
    p.page.guidedFlight().onGuideMapTap(target);
    ASSERT_TRUE(p.page.bookkeeping().guides.contains(1));
    ASSERT_TRUE(p.page.recons().reconAllowed(vehicle));

    p.page.recons().onReconTap(1);
    ReconDialog* dialog = p.page.findChild<ReconDialog*>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(p.page.recons().preview());
    QLineEdit* standoff = dialog->findChild<QLineEdit*>(QStringLiteral("recon-standoff-field"));
    ASSERT_TRUE(standoff);
    // A standoff of 5 is not accepted, so the preview goes away instead of showing the last good
    // outline. Typing 150 brings it back, and that value is the one expected in the upload below.
    standoff->setText(QStringLiteral("5"));
    EXPECT_FALSE(p.page.recons().preview());
    standoff->setText(QStringLiteral("150"));
    ASSERT_TRUE(p.page.recons().preview());
    p.page.mapView()->setZoom(16.2);
    QApplication::processEvents();
    save(p.page, "recon_preview_map.png");
    save(*dialog, "recon_dialog.png");

    dialog->findChild<QPushButton*>(QStringLiteral("recon-confirm"))->click();
    QApplication::processEvents();
    // Confirming uses up both preview and guide and sends just the upload. No vehicle command may
    // go out yet, since the vehicle has not accepted the mission.
    EXPECT_FALSE(p.page.recons().preview());
    ASSERT_EQ(p.uploads().size(), 1u);
    EXPECT_EQ(p.uploads()[0].recon.standoffM, 150.0);
    EXPECT_FALSE(p.page.bookkeeping().guides.contains(1));
    EXPECT_TRUE(p.telemetry->commands.empty());

    // Stands for the vehicle's answer to the upload. The object is kept and pushed again with
    // serial 2 for the second upload, so that the page can tell the two results apart.
    MissionPlanningState done;
    done.transferSerial = 1;
    done.transferAccepted = true;
    done.transferRecon = true;
    p.planning->push(done);
    QApplication::processEvents();
    // On the ground the run arms first and starts once the vehicle reports itself armed.
    ASSERT_EQ(p.telemetry->commands.size(), 1u);
    EXPECT_EQ(p.telemetry->commands[0].command, MissionRunCommand::arm);
    // Only the armed flag changes here, which shows that this report alone triggers the start
    // command.
    vehicle.armed = true;
    p.telemetry->push(stateWith({{1, vehicle}}, 1));
    QApplication::processEvents();
    ASSERT_EQ(p.telemetry->commands.size(), 2u);
    EXPECT_EQ(p.telemetry->commands[1].command, MissionRunCommand::start);

    // The vehicle takes the run: the execution menu is offered and reads "暫停任務".
    vehicle.armed = true;
    vehicle.flightMode = QStringLiteral("MISSION");
    // The position is an optional that groundVehicle filled, so it can be written through
    // directly. Together with MISSION and the armed flag it makes the vehicle airborne in its run.
    vehicle.position->altitude = 40.0;
    p.telemetry->push(stateWith({{1, vehicle}}, 1));
    p.page.showMenu(LogoMenu::main);
    ASSERT_TRUE(p.page.menuFrame()->row(QStringLiteral("任務執行"))->isRowEnabled());
    // Rows are fetched by their text again after each click, so no row pointer is kept across a
    // change of menu.
    QTest::mouseClick(p.page.menuFrame()->row(QStringLiteral("任務執行")), Qt::LeftButton);
    ASSERT_TRUE(p.page.menuFrame()->row(QStringLiteral("暫停任務")));
    EXPECT_TRUE(p.page.menuFrame()->row(QStringLiteral("終止任務"))->isRowEnabled());
    QApplication::processEvents();
    save(p.page, "recon_running_execution_menu.png");

    // A new reconnaissance altitude from the menu re-uploads the run to resume on the racetrack.
    ASSERT_TRUE(p.page.menuFrame()->row(QStringLiteral("變更高度"))->isRowEnabled());
    QTest::mouseClick(p.page.menuFrame()->row(QStringLiteral("變更高度")), Qt::LeftButton);
    auto* altitude = p.page.findChild<ChangeAltitudeDialog*>();
    ASSERT_TRUE(altitude);
    altitude->field()->setText(QStringLiteral("55"));
    altitude->confirmButton()->click();
    QApplication::processEvents();
    ASSERT_EQ(p.uploads().size(), 2u);
    EXPECT_EQ(p.uploads()[1].recon.reconAltitudeM, 55.0);
    // The start index marks this upload as a resumption, where the first run would begin at the
    // start of its route. The command count stays at two, arm and start: the altitude change sends
    // no further run command.
    EXPECT_TRUE(p.uploads()[1].recon.startIndex);
    EXPECT_EQ(p.telemetry->commands.size(), 2u);
    // The bookkeeping takes over the 55 m once this second result arrives, together with the
    // message to the pilot.
    done.transferSerial = 2;
    p.planning->push(done);
    EXPECT_EQ(p.page.snackBar()->currentText(), QStringLiteral("#1 號機偵察高度改為 55 m，繼續繞行"));
    EXPECT_EQ(p.page.bookkeeping().recons.at(1).reconAltitudeM, 55.0);

    QTest::mouseClick(p.page.menuFrame()->row(QStringLiteral("終止任務")), Qt::LeftButton);
    auto* terminate = p.page.findChild<DangerousCommandDialog*>(QStringLiteral("terminate-mission-dialog"));
    ASSERT_TRUE(terminate);
    EXPECT_EQ(terminate->messageLabel()->text(), QStringLiteral("確定要讓 #1 號機終止任務並返航嗎？"));
    EXPECT_EQ(terminate->cancelButton()->text(), QStringLiteral("否"));
    // hasFocus() is true only while the window is active, which a test environment may not grant.
    // focusWidget() still names the child that would receive the focus, so either one proves that
    // the harmless answer is preselected.
    EXPECT_TRUE(terminate->cancelButton()->hasFocus() ||
                terminate->focusWidget() == terminate->cancelButton());
    QApplication::processEvents();
    save(*terminate, "terminate_mission_dialog.png");
    terminate->cancelButton()->click();
    QApplication::processEvents();
    // Declining sends nothing: the list still holds just the arm and start commands.
    EXPECT_EQ(p.telemetry->commands.size(), 2u);
}

TEST(ReconRunPageTest, ARejectedCommandIsToldInTheSnackBarAndFreesTheRunRow) {
    Page p;
    DroneStatus vehicle = groundVehicle();
    // The vehicle is armed, and the execution menu is opened directly, without a reconnaissance
    // run before it.
    vehicle.armed = true;
    p.telemetry->push(stateWith({{1, vehicle}}, 1));
    p.page.showMenu(LogoMenu::missionExecution);
    QTest::mouseClick(p.page.menuFrame()->row(QStringLiteral("終止任務")), Qt::LeftButton);
    p.page.findChild<DangerousCommandDialog*>(QStringLiteral("terminate-mission-dialog"))
        ->confirmButton()
        ->click();
    QApplication::processEvents();
    ASSERT_EQ(p.telemetry->commands.size(), 1u);
    EXPECT_EQ(p.telemetry->commands[0].command, MissionRunCommand::terminate);
    // The row is locked while the command is pending, so a second click cannot send it twice.
    EXPECT_FALSE(p.page.menuFrame()->row(QStringLiteral("終止任務"))->isRowEnabled());

    // Same vehicle as before with only the failure added, so the message and the freed row can
    // come from nothing else.
    TelemetryState rejected = stateWith({{1, vehicle}}, 1);
    rejected.missionCommandFailure = Failure::commandRejected("denied", "denied", 1, 7);
    p.telemetry->push(rejected);
    EXPECT_EQ(p.page.snackBar()->currentText(), QStringLiteral("任務指令被拒絕：機體拒絕執行"));
    EXPECT_TRUE(p.page.menuFrame()->row(QStringLiteral("終止任務"))->isRowEnabled());
}

}  // namespace
}  // namespace kestrix
