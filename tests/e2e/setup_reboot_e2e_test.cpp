// A reboot from the setup page over the real core against the simulated autopilots as the real
// ones reboot: ArduPilot answers, goes silent and comes back with heartbeats in status BOOT, then
// STANDBY; PX4 goes silent for seconds. Once the vehicle is back the page reads its parameters
// again and shows what the vehicle holds after the reboot.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/fake_clock.h"
#include "event_wait.h"
#include "mavlink/messages.h"
#include "mission_param_rig.h"
#include "native/vehicle_maintenance_ffi_data_source.h"
#include "parameters/vehicle_maintenance_repository_impl.h"
#include "telemetry/telemetry_bloc.h"
#include "telemetry/telemetry_repository_impl.h"
#include "telemetry/telemetry_use_cases.h"
#include "vehicle_config_over_rig.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/page/vehicle_config_page.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
using sim::Autopilot;

class SetupRebootEndToEnd : public ::testing::TestWithParam<Autopilot> {};

TEST_P(SetupRebootEndToEnd, ThePageReadsTheParametersAgainOnceTheVehicleIsBack) {
    const bool px4 = GetParam() == Autopilot::px4;
    // Four simulated seconds a second: the reboot takes about a second of the test's time.
    MissionParamRig rig(systemClock(), 4);
    sim::VehicleConfig config;
    config.autopilot = GetParam();
    config.realistic = true;
    const int link = rig.addVehicle(config);
    ASSERT_TRUE(rig.startAndWaitForVehicles());
    const VehicleTarget target{link, 1, px4 ? AutopilotKind::px4 : AutopilotKind::arduPilot, {}};

    FakeClock clock;
    const std::shared_ptr<MavlinkDataSource> source = rig.missions();
    const auto repository = std::make_shared<TelemetryRepositoryImpl>(source, clock);
    auto telemetry = std::make_shared<TelemetryBloc>(
        std::make_shared<GetTelemetryStream>(repository), std::make_shared<GetFlightModeStream>(repository),
        std::make_shared<SetFlightMode>(repository), std::make_shared<SendMissionRun>(repository),
        std::make_shared<GetMissionRunAckStream>(repository), clock);
    telemetry->add(TelemetrySubscriptionRequested{});

    // The telemetry's own waits fall due on its clock as the event loop runs.
    auto until = [&clock](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return waitUntil(
            [&] {
                clock.flush();
                return done();
            },
            limit);
    };
    std::shared_ptr<VehicleConfigBloc> bloc = vehicleConfigOverRig(rig, target);
    VehicleConfigBloc* setup = bloc.get();
    auto page = std::make_unique<VehicleConfigPage>(std::move(bloc));
    page->setLiveTelemetry({[telemetry] { return telemetry->state(); }, telemetry->stream()});
    page->resize(1280, 800);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return setup->state().status == VehicleConfigStatus::ready; }, 30s));
    const QString name = px4 ? QStringLiteral("MPC_XY_VEL_MAX") : QStringLiteral("WPNAV_SPEED");
    const double before = setup->state().params[name].value_or(-1);
    ASSERT_GE(before, 0);
    const std::size_t listsBefore =
        rig.withVehicle(0, [](sim::Vehicle& v) { return v.received_count(mavlink::ParamRequestList::kId); });

    auto maintenance = std::make_shared<VehicleMaintenanceFfiDataSource>(rig.session());
    VehicleMaintenanceRepositoryImpl commands{[maintenance] { return maintenance; }, 6s};
    ASSERT_TRUE(outcomeOf(commands.reboot(target)).value->has_value());
    // What the vehicle holds once it is up again; nobody was told.
    rig.withVehicle(0, [&](sim::Vehicle& v) { v.set_param(name.toStdString(), before + 1); });
    setup->add(VehicleConfigRebooted{});

    bool sawBoot = false;
    Subscription boot = telemetry->stream().listen([&](const TelemetryState& state) {
        if (const DroneStatus* drone = state.vehicles.find(1); drone && drone->booting) sawBoot = true;
    });
    if (px4) {
        // Silent: on the telemetry's own clock the vehicle turns stale.
        ASSERT_TRUE(until([&] { return telemetry->state().vehicles.find(1) != nullptr; }, 2s));
        until([] { return false; }, 300ms);
        clock.advance(3500ms);
        ASSERT_TRUE(until([&] { return telemetry->state().freshnessOf(1) != VehicleFreshness::online; }, 2s));
    } else {
        ASSERT_TRUE(until([&] { return sawBoot; }, 5s));
        // Still starting up: nothing is read yet.
        EXPECT_EQ(setup->state().status, VehicleConfigStatus::ready);
    }
    ASSERT_TRUE(until(
        [&] {
            return setup->state().status == VehicleConfigStatus::ready && setup->state().params[name] == before + 1;
        },
        30s));
    EXPECT_FALSE(setup->state().awaitingRestart);
    EXPECT_EQ(rig.withVehicle(0, [](sim::Vehicle& v) { return v.received_count(mavlink::ParamRequestList::kId); }),
              listsBefore + 1);
    boot = {};
    page.reset();
}

INSTANTIATE_TEST_SUITE_P(BothAutopilots, SetupRebootEndToEnd, ::testing::Values(Autopilot::ardupilot, Autopilot::px4),
                         [](const auto& info) { return info.param == Autopilot::px4 ? "Px4" : "ArduPilot"; });

}  // namespace
}  // namespace kestrix::e2e
