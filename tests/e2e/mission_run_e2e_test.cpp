// The whole program against a simulated PX4 vehicle over loopback UDP, driven through the main
// screen's widgets: a mission is uploaded and started, paused, resumed and ended with a return
// home from the execution menu, each step counted only once the vehicle's flight mode shows it;
// a refused and an unanswered return are reported in the snack bar; a reconnaissance run is
// uploaded, started once the vehicle accepted it, and given a new altitude in flight.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "event_wait.h"
#include "flight_view/dangerous_command_dialog.h"
#include "flight_view/guided_flight.h"
#include "flight_view/logo_menu.h"
#include "flight_view/map_page.h"
#include "flight_view/recon_run.h"
#include "flight_view/snack_bar_host.h"
#include "mavlink/enums.h"
#include "mission/mission_planning_bloc.h"
#include "mission/mission_point.h"
#include "mission/recon_dialog.h"
#include "program_rig.h"
#include "simvehicle/simulator.h"
#include "telemetry/telemetry_bloc.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// The program connected to one simulated copter.
class MissionRunApp : public ProgramRig {
  public:
    ~MissionRunApp() { simulator.stop(); }

    // Everything is up and the vehicle is selected, identified and placed.
    bool start(sim::Autopilot autopilot = sim::Autopilot::px4) {
        if (!ready()) return false;
        sim::VehicleConfig config;
        config.autopilot = autopilot;
        simulator.add_vehicle(config, vehicleLink());
        simulator.start();
        const AutopilotKind kind =
            autopilot == sim::Autopilot::px4 ? AutopilotKind::px4 : AutopilotKind::arduPilot;
        // PX4 takes off only with a home position; ArduPilot needs none.
        return waitFor(
            [&] {
                const DroneStatus* vehicle = telemetry->state().selected();
                return vehicle && vehicle->position && vehicle->autopilot == kind &&
                       (vehicle->home || kind == AutopilotKind::arduPilot);
            },
            20s);
    }

    const DroneStatus& vehicle() const { return *ProgramRig::vehicle(1); }
    bool tap(const QString& label) { return tapRow(label); }
    bool openExecutionMenu() {
        if (page->menu() == LogoMenu::missionExecution) return true;
        return openMenu(QStringLiteral("任務執行"));
    }

    sim::Simulator simulator{sim::SimulatorOptions{.speedup = 10}};
};

// Take-off over home and one waypoint far enough away that the mission is still flying while
// the test pauses and resumes it.
MissionPlan farMission() {
    MissionPlan plan = MissionPlan::empty();
    plan.takeoff = MissionPoint::at({24.0, 121.0}, 30.0);
    plan.waypoints.push_back(MissionPoint::at({24.03, 121.0}, 30.0));
    return plan;
}

bool armThroughTheCommandBar(MissionRunApp& app) {
    QWidget* arm = nullptr;
    if (!app.waitFor(
            [&] {
                return (arm = app.page->findChild<QWidget*>(QStringLiteral("flight-cmd-arm"))) != nullptr;
            },
            5s)) {
        return false;
    }
    QTest::mouseClick(arm, Qt::LeftButton);
    return app.answer(QStringLiteral("確認送出")) && app.waitFor([&] { return app.vehicle().armed; }, 10s);
}

bool uploadThroughThePlanningMenu(MissionRunApp& app) {
    app.planning->add(MissionPlanUpdated{farMission()});
    app.page->showMenu(LogoMenu::missionPlanning);
    if (!app.tap(QStringLiteral("上傳航點"))) return false;
    return app.waitFor([&] { return app.planning->state().transferSerial == 1; }, 20s) &&
           app.planning->state().transferAccepted;
}

// The vehicle's own mode names: the mission mode and the one a pause and a return show.
struct RunModes {
    sim::Autopilot autopilot;
    const char* mission;
    const char* pause;
};

class MissionRunModes : public ::testing::TestWithParam<RunModes> {};

TEST_P(MissionRunModes, StartPauseResumeAndReturnFromTheExecutionMenu) {
    const RunModes modes = GetParam();
    MissionRunApp app;
    ASSERT_TRUE(app.start(modes.autopilot));
    ASSERT_TRUE(uploadThroughThePlanningMenu(app));
    ASSERT_TRUE(armThroughTheCommandBar(app));

    ASSERT_TRUE(app.openExecutionMenu());
    ASSERT_TRUE(app.tap(QStringLiteral("開始任務")));
    // Disabled until the vehicle shows the mission running.
    ASSERT_TRUE(app.row(QStringLiteral("開始任務")));
    EXPECT_FALSE(app.row(QStringLiteral("開始任務"))->isRowEnabled());
    ASSERT_TRUE(app.waitFor([&] { return app.row(QStringLiteral("暫停任務")) != nullptr; }, 5s));
    EXPECT_EQ(app.vehicle().flightMode, QString::fromLatin1(modes.mission));
    EXPECT_TRUE(app.page->bookkeeping().missionRunTimers.empty());

    ASSERT_TRUE(app.tap(QStringLiteral("暫停任務")));
    ASSERT_TRUE(app.waitFor([&] { return app.row(QStringLiteral("繼續任務")) != nullptr; }, 5s));
    EXPECT_EQ(app.vehicle().flightMode, QString::fromLatin1(modes.pause));

    ASSERT_TRUE(app.tap(QStringLiteral("繼續任務")));
    ASSERT_TRUE(app.waitFor([&] { return app.row(QStringLiteral("暫停任務")) != nullptr; }, 5s));
    EXPECT_EQ(app.vehicle().flightMode, QString::fromLatin1(modes.mission));

    ASSERT_TRUE(app.tap(QStringLiteral("終止任務")));
    ASSERT_TRUE(app.answer(QStringLiteral("確定")));
    ASSERT_TRUE(
        app.waitFor([&] { return app.page->bookkeeping().runOf(1).phase == MissionRunPhase::returning; }, 5s));
    EXPECT_EQ(app.vehicle().flightMode, QStringLiteral("RTL"));
    EXPECT_FALSE(app.row(QStringLiteral("終止任務"))->isRowEnabled());
    EXPECT_TRUE(app.row(QStringLiteral("繼續任務")));
    EXPECT_FALSE(app.snacks.contains(QStringLiteral("任務尚未開始")));
}

INSTANTIATE_TEST_SUITE_P(Autopilots, MissionRunModes,
                         ::testing::Values(RunModes{sim::Autopilot::px4, "MISSION", "HOLD"},
                                           RunModes{sim::Autopilot::ardupilot, "AUTO", "LOITER"}),
                         [](const auto& info) {
                             return info.param.autopilot == sim::Autopilot::px4 ? "Px4" : "ArduPilot";
                         });

TEST(MissionRunEndToEnd, ARefusedAndAnUnansweredReturnAreReportedAndLeaveTheRunAsItWas) {
    MissionRunApp app;
    ASSERT_TRUE(app.start());
    const std::uint16_t rtl = mavlink::MavCmd::NAV_RETURN_TO_LAUNCH;

    app.simulator.with_vehicle(0, [&](sim::Vehicle& v) {
        v.script_command(rtl, sim::ScriptedAnswer{{mavlink::MavResult::DENIED}});
    });
    // Without a plan "任務執行" is not offered; the menu itself still holds "終止任務".
    app.page->showMenu(LogoMenu::missionExecution);
    ASSERT_TRUE(app.tap(QStringLiteral("終止任務")));
    ASSERT_TRUE(app.answer(QStringLiteral("確定")));
    EXPECT_TRUE(app.snackShown(QStringLiteral("任務指令被拒絕：機體拒絕執行"), 10s));
    EXPECT_FALSE(app.page->bookkeeping().runOf(1).pendingCommand);

    app.simulator.with_vehicle(0, [&](sim::Vehicle& v) { v.script_command(rtl, sim::ScriptedAnswer{}); });
    ASSERT_TRUE(app.tap(QStringLiteral("終止任務")));
    ASSERT_TRUE(app.answer(QStringLiteral("確定")));
    EXPECT_TRUE(app.snackShown(QStringLiteral("任務指令沒有回應：機體未在時限內回覆"), 20s));
    EXPECT_TRUE(app.waitFor([&] { return !app.page->bookkeeping().runOf(1).pendingCommand; }, 5s));
    EXPECT_EQ(app.page->bookkeeping().runOf(1).phase, MissionRunPhase::start);
}

TEST(MissionRunEndToEnd, AReconnaissanceRunStartsAfterTheAcceptedUploadAndTakesANewAltitude) {
    MissionRunApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(armThroughTheCommandBar(app));

    // A guide point about 400 m north, then "偵察" in its menu.
    app.page->guidedFlight().onGuideMapTap({24.0036, 121.0});
    ASSERT_TRUE(app.page->bookkeeping().guides.contains(1));
    app.page->recons().onReconTap(1);
    ReconDialog* dialog = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (dialog = app.page->findChild<ReconDialog*>()) != nullptr; }, 5s));
    EXPECT_TRUE(app.page->recons().preview());
    dialog->findChild<QPushButton*>(QStringLiteral("recon-confirm"))->click();

    ASSERT_TRUE(app.waitFor([&] { return app.planning->state().transferSerial == 1; }, 20s));
    ASSERT_TRUE(app.planning->state().transferAccepted);
    EXPECT_TRUE(app.planning->state().transferRecon);
    ASSERT_TRUE(
        app.waitFor([&] { return app.page->bookkeeping().runOf(1).phase == MissionRunPhase::pause; }, 5s));
    EXPECT_EQ(app.vehicle().flightMode, QStringLiteral("MISSION"));
    ASSERT_TRUE(app.page->bookkeeping().recons.contains(1));
    const std::size_t racetrack = app.page->bookkeeping().recons.at(1).racetrack.size();

    // Paused on the racetrack, the altitude changes through the execution menu.
    ASSERT_TRUE(
        app.waitFor([&] { return app.vehicle().position && app.vehicle().position->altitude > 20; }, 20s));
    ASSERT_TRUE(app.openExecutionMenu());
    ASSERT_TRUE(app.tap(QStringLiteral("暫停任務")));
    ASSERT_TRUE(app.waitFor([&] { return app.row(QStringLiteral("繼續任務")) != nullptr; }, 5s));
    app.page->recons().changeReconAltitude(app.vehicle(), app.page->bookkeeping().recons.at(1), 45.0);
    ASSERT_TRUE(app.waitFor([&] { return app.planning->state().transferSerial == 2; }, 20s));
    EXPECT_TRUE(app.snackShown(QStringLiteral("#1 號機偵察高度改為 45 m，繼續繞行"), 10s));
    const ReconMission& altered = app.page->bookkeeping().recons.at(1);
    EXPECT_EQ(altered.reconAltitudeM, 45.0);
    ASSERT_TRUE(altered.startIndex);
    EXPECT_LT(*altered.startIndex, static_cast<int>(racetrack));
}

}  // namespace
}  // namespace kestrix::e2e
