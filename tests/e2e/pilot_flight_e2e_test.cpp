// The program flown as a new pilot flies it, through the main screen's own widgets, against a
// simulated PX4 and a simulated ArduPilot copter (one or two at a time): a reconnaissance run
// from the ground, a mission start on a vehicle that never received the plan, a cancelled
// reconnaissance point, a lost link, and the plan file dialogs with two vehicles on the map.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "flight_view/command_bar.h"
#include "flight_view/drone_card.h"
#include "flight_view/flight_instruments_overlay.h"
#include "flight_view/recon_run.h"
#include "flight_view/logo_menu.h"
#include "flight_view/map_area.h"
#include "flight_view/main_hud_strip.h"
#include "flight_view/map_page.h"
#include "maps/map_view.h"
#include "mavlink/enums.h"
#include "mission/geodesy.h"
#include "mission/mission_planning_bloc.h"
#include "mission/mission_point.h"
#include "mission/recon_dialog.h"
#include "program_rig.h"
#include "simvehicle/simulator.h"
#include "telemetry/telemetry_bloc.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

class PilotApp : public ProgramRig {
  public:
    explicit PilotApp(sim::Autopilot autopilot) : autopilot(autopilot) {}
    ~PilotApp() { simulator.stop(); }

    // The program is up with `count` vehicles (system ids 1, 2, …) placed, identified and shown.
    bool start(int count = 1) {
        if (!ready()) return false;
        for (int i = 0; i < count; ++i) {
            sim::VehicleConfig config;
            config.autopilot = autopilot;
            config.sysid = static_cast<std::uint8_t>(i + 1);
            config.home = {24.0, 121.0 + 0.002 * i, 50.0};
            simulator.add_vehicle(config, vehicleLink());
        }
        simulator.start();
        const AutopilotKind kind = autopilot == sim::Autopilot::px4 ? AutopilotKind::px4 : AutopilotKind::arduPilot;
        return waitFor(
            [&] {
                for (int id = 1; id <= count; ++id) {
                    const DroneStatus* v = vehicle(id);
                    if (!v || !v->position || !v->home || v->autopilot != kind || v->availableModes.empty())
                        return false;
                }
                return telemetry->state().selected() != nullptr;
            },
            30s);
    }

    const char* missionMode() const { return autopilot == sim::Autopilot::px4 ? "MISSION" : "AUTO"; }

    // Taps the vehicle's card in the fleet panel.
    void select(int systemId) {
        page->showMenu(LogoMenu::none);  // the fleet panel steps aside while planning
        DroneCard* card = nullptr;
        waitFor(
            [&] {
                for (DroneCard* candidate : page->findChildren<DroneCard*>())
                    if (candidate->isVisible() && candidate->model().systemId == systemId) card = candidate;
                return card != nullptr;
            },
            5s);
        ASSERT_NE(card, nullptr);
        click(card);
        waitFor([&] { return telemetry->state().selectedSystemId == systemId; }, 5s);
        pause(200ms);
    }

    // Taps the map where a coordinate is shown, as the pilot's finger would.
    void tapMap(const GeoCoordinate& where) {
        MapView* map = page->mapView();
        const QPoint pixel = map->toScreen(where).toPoint();
        ASSERT_TRUE(map->rect().contains(pixel)) << pixel.x() << "," << pixel.y();
        QTest::mouseClick(map, Qt::LeftButton, {}, pixel);
        pause(1100ms);  // taps closer than 1 s apart may be taken for one
    }

    QPushButton* guideButton(const char* name) {
        QPushButton* button = nullptr;
        waitFor(
            [&] {
                button = page->findChild<QPushButton*>(QString::fromLatin1(name));
                return button && button->isVisible();
            },
            5s);
        return button && button->isVisible() ? button : nullptr;
    }

    // A guide point 400 m north of the selected vehicle, its menu, "偵察", and the dialog.
    ReconDialog* openRecon() {
        const DroneStatus* v = telemetry->state().selected();
        const GeoCoordinate here{v->position->latitude, v->position->longitude};
        page->mapView()->setZoom(15);
        pause(300ms);
        tapMap(vincentyDestination(here, 400.0, 0.0));
        QPushButton* recon = guideButton("guide-recon");
        if (!recon) return nullptr;
        click(recon);
        ReconDialog* dialog = nullptr;
        waitFor([&] { return (dialog = page->findChild<ReconDialog*>()) && dialog->isVisible(); }, 5s);
        return dialog;
    }

    bool uploadPlan() {
        MissionPlan plan = MissionPlan::empty();
        const DroneStatus* v = telemetry->state().selected();
        const GeoCoordinate here{v->position->latitude, v->position->longitude};
        plan.takeoff = MissionPoint::at(here, 30.0);
        plan.waypoints.push_back(MissionPoint::at(vincentyDestination(here, 300.0, 0.0), 30.0));
        planning->add(MissionPlanUpdated{plan});
        const int serial = planning->state().transferSerial;
        if (!openMenu(QStringLiteral("任務規劃")) || !tapRow(QStringLiteral("上傳航點"))) return false;
        return waitFor([&] { return planning->state().transferSerial == serial + 1; }, 20s) &&
               planning->state().transferAccepted;
    }

    bool disarmOffered() {
        CommandBarButton* disarm = page->commandBar()->button(QStringLiteral("flight-cmd-disarm"));
        return page->commandBar()->isVisible() && disarm && disarm->isCommandEnabled();
    }

    sim::Autopilot autopilot;
    sim::Simulator simulator{sim::SimulatorOptions{.speedup = 10}};
};

class PilotFlight : public ::testing::TestWithParam<sim::Autopilot> {};

// A landed vehicle given a reconnaissance run arms, takes off and flies the racetrack that the
// map shows; nothing of it stays hidden on the vehicle.
TEST_P(PilotFlight, AReconnaissanceFromTheGroundArmsTakesOffAndFliesTheRacetrackOnTheMap) {
    PilotApp app(GetParam());
    ASSERT_TRUE(app.start());
    ASSERT_FALSE(app.vehicle(1)->armed);
    ReconDialog* dialog = app.openRecon();
    ASSERT_NE(dialog, nullptr);
    app.screenshot(QStringLiteral("recon-dialog"));
    app.click(dialog->findChild<QPushButton*>(QStringLiteral("recon-confirm")));

    ASSERT_TRUE(app.waitFor([&] { return app.vehicle(1)->armed; }, 15s)) << app.vehicle(1)->flightMode.toStdString();
    ASSERT_TRUE(app.waitFor(
        [&] { return app.vehicle(1)->position->altitude > 10 && app.page->bookkeeping().runOf(1).phase == MissionRunPhase::pause; },
        40s));
    EXPECT_EQ(app.vehicle(1)->flightMode, QString::fromLatin1(app.missionMode()));
    EXPECT_TRUE(app.page->bookkeeping().recons.contains(1));
    EXPECT_FALSE(app.page->mapArea()->reconOverlays().empty());
    EXPECT_FALSE(app.snacks.contains(QStringLiteral("任務尚未開始")));
    app.screenshot(QStringLiteral("recon-flying"));
}

// A vehicle that never received the plan is not told to start it; a start the vehicle refuses
// leaves no run claimed on the screen, and an armed vehicle on the ground keeps its disarm button.
TEST_P(PilotFlight, StartingAMissionOnAVehicleWithoutThePlanSendsNothingAndNeverHidesTheDisarmButton) {
    PilotApp app(GetParam());
    ASSERT_TRUE(app.start(2));
    app.select(1);
    ASSERT_TRUE(app.uploadPlan());

    app.select(2);
    ASSERT_TRUE(app.openMenu(QStringLiteral("任務執行")));
    app.screenshot(QStringLiteral("two-vehicle-mission-menu"));
    ASSERT_TRUE(app.tapRow(QStringLiteral("開始任務")));
    EXPECT_TRUE(app.snackShown(QStringLiteral("#2 號機尚未收到目前的任務，請先上傳航點"), 5s));
    app.pause(1500ms);
    EXPECT_NE(app.vehicle(2)->flightMode, QString::fromLatin1(app.missionMode()));
    const auto starts = app.simulator.with_vehicle(1, [](sim::Vehicle& v) {
        std::size_t n = 0;
        for (const auto& c : v.received_commands()) n += c.command == mavlink::MavCmd::MISSION_START ? 1 : 0;
        return n;
    });
    EXPECT_EQ(starts, 0u);

    // #1 holds the plan but refuses the start: nothing claims a run, and once armed on the
    // ground the disarm button is there.
    app.select(1);
    app.simulator.with_vehicle(0, [](sim::Vehicle& v) {
        v.script_command(mavlink::MavCmd::MISSION_START, sim::ScriptedAnswer{{mavlink::MavResult::FAILED}});
    });
    ASSERT_TRUE(app.openMenu(QStringLiteral("任務執行")));
    ASSERT_TRUE(app.tapRow(QStringLiteral("開始任務")));
    EXPECT_TRUE(app.snackShown(QStringLiteral("任務指令被拒絕：機體執行失敗"), 10s));
    app.page->showMenu(LogoMenu::none);
    ASSERT_TRUE(app.waitFor([&] { return app.page->commandBar()->isVisible(); }, 5s));
    app.tapCommand("flight-cmd-arm");
    app.confirm();
    ASSERT_TRUE(app.waitFor([&] { return app.vehicle(1)->armed; }, 10s));
    app.pause(1s);
    EXPECT_TRUE(app.disarmOffered());
    EXPECT_EQ(app.page->bookkeeping().runOf(1).phase, MissionRunPhase::start);
    ASSERT_TRUE(app.openMenu(QStringLiteral("任務執行")));
    EXPECT_NE(app.row(QStringLiteral("開始任務")), nullptr);
    EXPECT_EQ(app.row(QStringLiteral("暫停任務")), nullptr);
    app.screenshot(QStringLiteral("armed-after-refused-start"));
}

// A reconnaissance cancelled in its dialog does not come back by itself after the next arming.
TEST_P(PilotFlight, ACancelledReconnaissancePointDoesNotComeBackAfterArming) {
    PilotApp app(GetParam());
    ASSERT_TRUE(app.start());
    ReconDialog* dialog = app.openRecon();
    ASSERT_NE(dialog, nullptr);
    app.click(dialog->findChild<QPushButton*>(QStringLiteral("recon-cancel")));
    app.pause(500ms);
    app.screenshot(QStringLiteral("recon-cancelled"));
    EXPECT_FALSE(app.page->recons().preview());

    app.tapCommand("flight-cmd-arm");
    app.confirm();
    ASSERT_TRUE(app.waitFor([&] { return app.vehicle(1)->armed; }, 10s));
    app.pause(1s);
    app.screenshot(QStringLiteral("armed-after-cancelled-recon"));
    QPushButton* fly = app.page->findChild<QPushButton*>(QStringLiteral("guide-fly"));
    EXPECT_FALSE(fly && fly->isVisible());
    EXPECT_FALSE(app.page->bookkeeping().guides.contains(1));
}

// After the vehicle falls silent its readings no longer pass for live ones, the commands wait,
// and what the pilot reads is Chinese.
TEST_P(PilotFlight, ALostLinkGreysTheReadingsAndSpeaksChinese) {
    PilotApp app(GetParam());
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.commandBarReady(1));
    app.simulator.set_faults(0, sim::FaultSettings{.silent = true});
    ASSERT_TRUE(app.waitFor([&] { return app.telemetry->state().freshnessOf(1) == VehicleFreshness::offline; }, 15s));
    app.pause(500ms);
    app.screenshot(QStringLiteral("link-lost"));
    CommandBarButton* arm = app.page->commandBar()->button(QStringLiteral("flight-cmd-arm"));
    ASSERT_NE(arm, nullptr);
    EXPECT_FALSE(arm->isCommandEnabled());
    EXPECT_TRUE(app.page->strip()->readingsStale());
    EXPECT_NE(app.page->instruments()->graphicsEffect(), nullptr);
    for (const QString& seen : app.snacks) {
        EXPECT_FALSE(seen.contains(QStringLiteral("vehicle"))) << seen.toStdString();
    }

    app.simulator.set_faults(0, sim::FaultSettings{});
    ASSERT_TRUE(app.waitFor([&] { return app.telemetry->state().freshnessOf(1) == VehicleFreshness::online; }, 15s));
    ASSERT_TRUE(app.waitFor([&] { return arm->isCommandEnabled(); }, 5s));
    EXPECT_FALSE(app.page->strip()->readingsStale());
    EXPECT_EQ(app.page->instruments()->graphicsEffect(), nullptr);
}

// With two vehicles the map keeps its vehicles while a plan file dialog is open.
TEST_P(PilotFlight, ThePlanFileDialogLeavesTheTwoVehicleMapAsItWas) {
    PilotApp app(GetParam());
    ASSERT_TRUE(app.start(2));
    ASSERT_TRUE(app.uploadPlan());
    ASSERT_TRUE(app.waitFor([&] { return app.page->mapArea()->shownVehicleCount() == 2; }, 5s));
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Looked at from inside the dialog's own event loop, then closed.
    int vehiclesWhileOpen = -1;
    QString dialogFolder;
    QStringList buttonTexts;
    bool missionWhileOpen = false;
    bool seen = false;
    QTimer poll;
    poll.setInterval(100);
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog || !dialog->isVisible()) continue;
            if (++ticks < 20) return;  // two seconds open
            poll.stop();
            seen = true;
            vehiclesWhileOpen = app.page->mapArea()->shownVehicleCount();
            missionWhileOpen = app.page->mapArea()->showsMission();
            app.screenshot(QStringLiteral("file-dialog"));
            dialogFolder = dialog->directory().absolutePath();
            const QString folder = qEnvironmentVariable("KESTRIX_SCREENSHOT_DIR");
            if (!folder.isEmpty()) dialog->grab().save(folder + QStringLiteral("/file-dialog-itself.png"));
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) buttonTexts << button->text();
            dialog->reject();
            return;
        }
    });
    poll.start();
    ASSERT_TRUE(app.tapRow(QStringLiteral("匯入")));
    ASSERT_TRUE(app.waitFor([&] { return seen; }, 20s));
    EXPECT_EQ(vehiclesWhileOpen, 2);
    EXPECT_TRUE(missionWhileOpen);
    // Qt's dialog in the program's language, opening on the documents folder.
    EXPECT_TRUE(buttonTexts.contains(QStringLiteral("取消"))) << buttonTexts.join(u',').toStdString();
    EXPECT_EQ(dialogFolder, QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath());
}

INSTANTIATE_TEST_SUITE_P(Autopilots, PilotFlight, ::testing::Values(sim::Autopilot::px4, sim::Autopilot::ardupilot),
                         [](const auto& info) { return info.param == sim::Autopilot::px4 ? "Px4" : "ArduPilot"; });

}  // namespace
}  // namespace kestrix::e2e
