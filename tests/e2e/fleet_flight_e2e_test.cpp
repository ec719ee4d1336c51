// The whole program with a simulated ArduCopter and a simulated PX4 on one UDP link: a save on
// the settings page reopens the links, and both vehicles keep their modes, mode selector and
// readiness and arm afterwards; a reconnaissance from a landed ArduCopter left in AUTO switches
// to a mode it arms in, arms, takes off and flies the racetrack, and the map stops drawing the
// plan the vehicle no longer holds.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <iterator>
#include <QTest>

#include "core/settings_header.h"
#include "flight_view/command_bar.h"
#include "flight_view/hud_bar.h"
#include "flight_view/hud_flight_mode_selector.h"
#include "flight_view/main_hud_strip.h"
#include "flight_view/map_area.h"
#include "flight_view/map_page.h"
#include "flight_view/recon_run.h"
#include "link/link_bloc.h"
#include "maps/map_view.h"
#include "mavlink/enums.h"
#include "mission/geodesy.h"
#include "mission/mission_planning_bloc.h"
#include "mission/mission_point.h"
#include "mission/recon_dialog.h"
#include "program_rig.h"
#include "settings/settings_page.h"
#include "shell/monitoring_root.h"
#include "simvehicle/simulator.h"
#include "telemetry/arming_readiness.h"
#include "telemetry/telemetry_bloc.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

class FleetApp : public ProgramRig {
  public:
    // A full HD screen, on which the strip shows every item whole.
    FleetApp() : ProgramRig(QSize(1920, 1080)) {}
    ~FleetApp() { simulator.stop(); }

    // The vehicles are up, placed and identified with their modes.
    bool start(const std::vector<sim::VehicleConfig>& vehicles) {
        if (!ready()) return false;
        for (const sim::VehicleConfig& config : vehicles) simulator.add_vehicle(config, vehicleLink());
        simulator.start();
        return waitFor(
            [&] {
                for (const sim::VehicleConfig& config : vehicles) {
                    const DroneStatus* v = vehicle(config.sysid);
                    if (!v || !v->position || !v->home || v->autopilot == AutopilotKind::unknown ||
                        v->availableModes.empty())
                        return false;
                }
                return true;
            },
            30s);
    }

    static sim::VehicleConfig copter(std::uint8_t sysid, sim::Autopilot autopilot, double lonOffset = 0) {
        sim::VehicleConfig config;
        config.autopilot = autopilot;
        config.sysid = sysid;
        config.home = {24.0, 121.0 + lonOffset, 50.0};
        // Both as the real autopilots answer: ArduCopter refuses arming in the modes that forbid it.
        config.realistic = true;
        return config;
    }

    void select(int systemId) {
        telemetry->add(TelemetryVehicleSelected{systemId});
        waitFor([&] { return telemetry->state().selectedSystemId == systemId; }, 5s);
    }

    std::optional<FlightModeChoice> modeNamed(int systemId, const QString& name) const {
        for (const FlightModeChoice& mode : vehicle(systemId)->availableModes)
            if (mode.name == name) return mode;
        return std::nullopt;
    }

    // Puts the vehicle in a mode without the operator's screens (the test's own set-up).
    bool putInMode(int systemId, const QString& name) {
        select(systemId);
        const std::optional<FlightModeChoice> mode = modeNamed(systemId, name);
        if (!mode) return false;
        telemetry->add(TelemetryFlightModeRequested{*mode, vehicle(systemId)->linkId, systemId});
        return waitFor([&] { return vehicle(systemId)->flightMode == name; }, 10s);
    }

    // The operator's way: the strip's mode selector, then the mode's row in its menu.
    bool chooseModeOnStrip(int systemId, const QString& name) {
        select(systemId);
        HudFlightModeSelector* selector = page->strip()->modeSelector();
        if (!waitFor([&] { return selector->canOpen() && selector->isVisible(); }, 5s)) return false;
        click(selector);
        if (!waitFor([&] { return selector->isMenuShown() && selector->menu(); }, 5s)) return false;
        const auto& modes = selector->content().modes;
        const auto found = std::find_if(modes.begin(), modes.end(), [&](const auto& m) { return m.name == name; });
        if (found == modes.end()) return false;
        const QList<QWidget*> rows =
            selector->menu()->findChildren<QWidget*>(QStringLiteral("flight-mode-row"));
        const auto index = static_cast<qsizetype>(found - modes.begin());
        if (index >= rows.size()) return false;
        click(rows[index]);
        return waitFor([&] { return vehicle(systemId)->flightMode == name; }, 10s);
    }

    bool armThroughCommandBar(int systemId) {
        select(systemId);
        if (!waitFor([&] { return page->commandBar()->isVisible(); }, 5s)) return false;
        tapCommand("flight-cmd-arm");
        confirm();
        return waitFor([&] { return vehicle(systemId)->armed; }, 15s);
    }

    ArmingReadiness readinessOf(int systemId) const {
        return watchArmingReadiness(root->vehicleHealthBloc().get(), *vehicle(systemId));
    }

    sim::Simulator simulator{sim::SimulatorOptions{.speedup = 10}};
};

TEST(FleetFlight, ASettingsSaveLeavesBothVehiclesTheirModesReadinessAndArming) {
    FleetApp app;
    ASSERT_TRUE(app.start({FleetApp::copter(1, sim::Autopilot::ardupilot),
                           FleetApp::copter(2, sim::Autopilot::px4, 0.002)}));
    // PX4's readiness from its arming report, which covers the mode it is in.
    app.simulator.with_vehicle(1, [](sim::Vehicle& v) { v.send_arming_summary(0, 0, 0xFFFFFFFFu); });
    // A landed ArduCopter left in RTL.
    ASSERT_TRUE(app.putInMode(1, QStringLiteral("RTL")));
    ASSERT_TRUE(app.waitFor([&] { return app.readinessOf(2) == ArmingReadiness::ready; }, 10s));
    const int oldLink = app.vehicle(1)->linkId;

    ASSERT_TRUE(app.openMenu(QStringLiteral("設定")));
    SettingsPage* settings = nullptr;
    ASSERT_TRUE(app.waitFor(
        [&] { return (settings = app.window->findChild<SettingsPage*>()) && settings->isVisible(); }, 10s));
    settings->bloc().add(ProfileAdded{ConnectionProfile{QStringLiteral("rig-tcp"), QStringLiteral("TCP"),
                                                        LinkKind::tcp, true, QStringLiteral("127.0.0.1"),
                                                        sim::free_udp_port(), 0}});
    QAbstractButton* save = settings->header()->actionButton();
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(app.waitFor([&] { return save->isEnabled(); }, 5s));
    app.click(save);
    ASSERT_TRUE(app.waitFor([&] { return !app.window->findChild<SettingsPage*>(); }, 10s));

    // Within about a heartbeat of the vehicles being heard on the new link.
    ASSERT_TRUE(app.waitFor(
        [&] {
            for (int id : {1, 2}) {
                const DroneStatus* v = app.vehicle(id);
                if (v->linkId == oldLink || v->flightMode == kNoFlightMode || v->availableModes.empty()) return false;
            }
            return true;
        },
        3s))  // well before the old entries would fall offline (6 s)
        << app.vehicle(1)->linkId << " " << app.vehicle(1)->flightMode.toStdString() << " / "
        << app.vehicle(2)->linkId << " " << app.vehicle(2)->flightMode.toStdString();
    EXPECT_EQ(app.vehicle(1)->flightMode, QStringLiteral("RTL"));
    EXPECT_EQ(app.readinessOf(2), ArmingReadiness::ready);
    app.select(1);
    EXPECT_TRUE(app.page->strip()->modeSelector()->canOpen());
    app.screenshot(QStringLiteral("after-settings-save"));

    // The landed ArduCopter in RTL refuses to arm; out of RTL it arms. PX4 too.
    ASSERT_TRUE(app.chooseModeOnStrip(1, QStringLiteral("LOITER")));
    EXPECT_TRUE(app.armThroughCommandBar(1));
    ASSERT_TRUE(app.chooseModeOnStrip(2, QStringLiteral("POSCTL")));
    EXPECT_TRUE(app.armThroughCommandBar(2));
    // Armed, with the vehicle number and two links: the strip's last item is whole on screen.
    QWidget* last = app.page->strip()->items().last();
    EXPECT_EQ(app.page->strip()->scrollBar()->maximum(), 0);
    EXPECT_LE(last->mapTo(app.page->strip(), QPoint(last->width(), 0)).x(), app.page->strip()->width());
    app.screenshot(QStringLiteral("fleet-armed-1920"));
}

TEST(FleetFlight, AReconnaissanceFromAutoOnTheGroundSwitchesModeArmsAndFliesWhatTheMapShows) {
    FleetApp app;
    ASSERT_TRUE(app.start({FleetApp::copter(1, sim::Autopilot::ardupilot)}));
    app.select(1);
    const GeoCoordinate here{app.vehicle(1)->position->latitude, app.vehicle(1)->position->longitude};

    // The plan it flew: uploaded, then the vehicle landed and stayed in AUTO.
    MissionPlan plan = MissionPlan::empty();
    plan.takeoff = MissionPoint::at(here, 30.0);
    plan.waypoints.push_back(MissionPoint::at(vincentyDestination(here, 300.0, 90.0), 30.0));
    app.planning->add(MissionPlanUpdated{plan});
    const int serial = app.planning->state().transferSerial;
    ASSERT_TRUE(app.openMenu(QStringLiteral("任務規劃")));
    ASSERT_TRUE(app.tapRow(QStringLiteral("上傳航點")));
    ASSERT_TRUE(app.waitFor([&] { return app.planning->state().transferSerial == serial + 1; }, 20s));
    app.page->showMenu(LogoMenu::none);
    ASSERT_TRUE(app.putInMode(1, QStringLiteral("AUTO")));
    ASSERT_TRUE(app.waitFor([&] { return app.page->mapArea()->showsMission(); }, 5s));

    // A guide point 400 m north, "偵察", confirmed.
    MapView* map = app.page->mapView();
    map->setZoom(15);
    app.pause(300ms);
    const QPoint pixel = map->toScreen(vincentyDestination(here, 400.0, 0.0)).toPoint();
    QTest::mouseClick(map, Qt::LeftButton, {}, pixel);
    app.pause(1100ms);
    QPushButton* recon = nullptr;
    ASSERT_TRUE(app.waitFor(
        [&] { return (recon = app.page->findChild<QPushButton*>(QStringLiteral("guide-recon"))) && recon->isVisible(); },
        5s));
    app.click(recon);
    ReconDialog* dialog = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (dialog = app.page->findChild<ReconDialog*>()) && dialog->isVisible(); }, 5s));
    app.click(dialog->findChild<QPushButton*>(QStringLiteral("recon-confirm")));

    ASSERT_TRUE(app.waitFor([&] { return app.vehicle(1)->armed; }, 20s))
        << app.vehicle(1)->flightMode.toStdString();
    for (const QString& seen : app.snacks) EXPECT_FALSE(seen.contains(QStringLiteral("未解鎖"))) << seen.toStdString();
    ASSERT_TRUE(app.waitFor(
        [&] {
            return app.vehicle(1)->position->altitude > 10 &&
                   app.page->bookkeeping().runOf(1).phase == MissionRunPhase::pause;
        },
        40s));
    EXPECT_EQ(app.vehicle(1)->flightMode, QStringLiteral("AUTO"));
    // GUIDED before the one arming, as the vehicle refuses to arm in AUTO.
    const auto commands = app.simulator.with_vehicle(0, [](sim::Vehicle& v) { return v.received_commands(); });
    const auto isArm = [](const sim::ReceivedCommand& c) { return c.command == mavlink::MavCmd::COMPONENT_ARM_DISARM; };
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(), isArm), 1);
    const auto arm = std::find_if(commands.begin(), commands.end(), isArm);
    ASSERT_NE(arm, commands.end());
    const auto modeBefore = std::find_if(std::make_reverse_iterator(arm), commands.rend(), [](const auto& c) {
        return c.command == mavlink::MavCmd::DO_SET_MODE;
    });
    ASSERT_NE(modeBefore, commands.rend());
    EXPECT_EQ(modeBefore->param[1], static_cast<float>(mavlink::CopterMode::GUIDED));
    // The map draws the racetrack the vehicle flies, not the plan it no longer holds.
    EXPECT_FALSE(app.page->mapArea()->reconOverlays().empty());
    EXPECT_FALSE(app.page->mapArea()->showsMission());
    app.screenshot(QStringLiteral("recon-from-auto"));
}

}  // namespace
}  // namespace kestrix::e2e
