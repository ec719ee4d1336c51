// A vehicle's mission that a plan cannot keep as it stands, downloaded through the whole program
// (the planning state holder, the mission repository over the real core, the map area): items
// with an unset position ("take off or land here", sent as INT32_MAX) once reached the map as
// NaN and crashed its line drawing; a route point ahead of the take-off was moved behind it.
// Now the download is refused with the operator's notice, the local plan stays and the map
// draws it.
#include <gtest/gtest.h>

#include <QFuture>
#include <QWidget>
#include <chrono>
#include <limits>
#include <optional>
#include <vector>

#include "core/service_registry.h"
#include "event_wait.h"
#include "mission/mission_item.h"
#include "mission/mission_planning_bloc.h"
#include "native/kestrix_session.h"
#include "native/mission_bridge.h"
#include "program_rig.h"
#include "simvehicle/simulator.h"
#include "telemetry/telemetry_bloc.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();  // travels as INT32_MAX

MissionItem navItem(std::uint16_t command, GeoCoordinate at, double z = 30.0) {
    const std::uint8_t frame = command == mav::kCmdNavReturnToLaunch ? mav::kFrameMission : mav::kFrameGlobalRelativeAltInt;
    return MissionItem::make(command, frame, 0.0, 0.0, 0.0, kUnset, at, z);
}

std::vector<MissionItem> numbered(std::vector<MissionItem> items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].seq = static_cast<std::uint32_t>(i);
        items[i].current = i == 0;
    }
    return items;
}

class UnsetPositionDownload : public ::testing::TestWithParam<sim::Autopilot> {
  protected:
    bool isArduPilot() const { return GetParam() == sim::Autopilot::ardupilot; }

    void SetUp() override {
        ASSERT_TRUE(app.ready());
        sim::VehicleConfig vehicle;
        vehicle.autopilot = GetParam();
        simulator.add_vehicle(vehicle, app.vehicleLink());
        simulator.start();
        const AutopilotKind kind = isArduPilot() ? AutopilotKind::arduPilot : AutopilotKind::px4;
        ASSERT_TRUE(app.waitFor(
            [&] {
                const DroneStatus* selected = app.telemetry->state().selected();
                return selected && selected->position && selected->autopilot == kind;
            },
            20s));
    }
    void TearDown() override { simulator.stop(); }

    // Puts the items on the vehicle as another ground station would, past the plan codec.
    void storeOnVehicle(std::vector<MissionItem> items) {
        const GeoPosition home = *app.vehicle(1)->position;
        if (isArduPilot()) items.insert(items.begin(), navItem(mav::kCmdNavWaypoint, {home.latitude, home.longitude}));
        const int link = app.vehicle(1)->linkId;
        QFuture<CoreCallOutcome> upload =
            sl().get<KestrixSession>()->missionBridge().upload(VehicleId{link, 1, 0}, numbered(items), 900000 + ++uploads);
        ASSERT_TRUE(app.waitFor([&] { return upload.isFinished(); }, 30s));
        EXPECT_EQ(upload.result().status, 0);
    }

    // Downloads through the planning state holder; the notice it ends with.
    std::optional<QString> download() {
        const DroneStatus* vehicle = app.vehicle(1);
        bool started = false;
        std::optional<QString> ended;
        Subscription states = app.planning->stream().listen([&](const MissionPlanningState& state) {
            if (state.transferring) started = true;
            if (started && !state.transferring) ended = state.notice;
        });
        app.planning->add(MissionDownloadRequested{vehicle->linkId, 1, vehicle->autopilot});
        app.waitFor([&] { return ended.has_value(); }, 40s);
        return ended;
    }

    ProgramRig app{QSize(1280, 800)};
    sim::Simulator simulator{sim::SimulatorOptions{.speedup = 4}};
    int uploads = 0;
};

TEST_P(UnsetPositionDownload, IsRefusedAndTheLocalPlanStaysOnTheMap) {
    const MissionPlan local =
        MissionPlan::empty().placeTakeoff({24.0, 121.0}).addWaypoint({24.001, 121.001}).addReturnHome();
    app.planning->add(MissionPlanImported{local});
    ASSERT_TRUE(app.waitFor([&] { return app.planning->state().plan == local; }, 2s));

    const GeoCoordinate a{24.002, 121.0};
    const GeoCoordinate b{24.002, 121.002};
    const GeoCoordinate here{kUnset, kUnset};
    struct Case {
        const char* what;
        std::vector<MissionItem> items;
    };
    std::vector<Case> cases = {
        {"land here", {navItem(mav::kCmdNavTakeoff, {24.0, 121.0}), navItem(mav::kCmdNavWaypoint, a),
                       navItem(mav::kCmdNavWaypoint, b), navItem(mav::kCmdNavLand, here, 0.0)}},
        {"take off here, then return", {navItem(mav::kCmdNavTakeoff, here), navItem(mav::kCmdNavWaypoint, a),
                                        navItem(mav::kCmdNavReturnToLaunch, {0.0, 0.0}, 0.0)}},
    };
    // After the vehicle's home, a route point ahead of the take-off.
    if (isArduPilot()) {
        cases.push_back({"point ahead of the take-off", {navItem(mav::kCmdNavWaypoint, a),
                                                         navItem(mav::kCmdNavTakeoff, {24.0, 121.0}),
                                                         navItem(mav::kCmdNavWaypoint, b)}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeOnVehicle(c.items);
        EXPECT_EQ(download(), QStringLiteral("飛控任務無法完整保留，已保留本機任務"));
        EXPECT_EQ(app.planning->state().plan, local);
        app.window->grab();  // the map area draws what it holds
    }
    app.screenshot(isArduPilot() ? QStringLiteral("unset_position_download_ardupilot")
                                 : QStringLiteral("unset_position_download_px4"));

    // A mission the plan can hold still comes down.
    storeOnVehicle({navItem(mav::kCmdNavTakeoff, {24.0, 121.0}), navItem(mav::kCmdNavWaypoint, a)});
    EXPECT_EQ(download(), QStringLiteral("航點已下載"));
    EXPECT_EQ(app.planning->state().plan.waypoints.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothAutopilots, UnsetPositionDownload,
                         ::testing::Values(sim::Autopilot::px4, sim::Autopilot::ardupilot),
                         [](const auto& info) { return info.param == sim::Autopilot::px4 ? "Px4" : "ArduPilot"; });

}  // namespace
}  // namespace kestrix::e2e
