// The real program's start-up over the real core: the stored UDP profile opens by itself and a
// simulated vehicle sending to its port reaches the telemetry state holder; closing the window
// shuts everything down once.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "core/service_registry.h"
#include "event_wait.h"
#include "link/link_bloc.h"
#include "program_rig.h"
#include "shell/monitoring_root.h"
#include "shell/transport_startup.h"
#include "simvehicle/simulator.h"
#include "telemetry/telemetry_bloc.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

TEST(ApplicationEndToEnd, StartsConnectsThroughItsUdpProfileAndShutsDownOnClose) {
    ProgramRig app({1280, 800});
    ASSERT_NE(app.view, nullptr);

    MonitoringRoot* root = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (root = app.window->findChild<MonitoringRoot*>()) != nullptr; }, 5s));
    ASSERT_TRUE(sl().get<TransportStartup>()->isReady());
    ASSERT_TRUE(root->hasLinkBloc());
    ASSERT_TRUE(root->hasTelemetryBloc());
    std::shared_ptr<TelemetryBloc> telemetry = root->telemetryBloc();
    std::shared_ptr<LinkBloc> links = root->linkBloc();
    ASSERT_TRUE(waitUntil([&] { return links->state().openCount > 0; }, 5s));

    sim::Simulator simulator(sim::SimulatorOptions{.speedup = 20});
    simulator.add_vehicle(sim::VehicleConfig{}, app.vehicleLink());
    simulator.start();

    EXPECT_TRUE(waitUntil([&] { return telemetry->state().vehicles.contains(1); }, 10s));
    EXPECT_TRUE(waitUntil([&] { return links->state().connectedCount > 0; }, 5s));
    simulator.stop();

    EXPECT_FALSE(app.window->close());  // held until the shutdown is done
    EXPECT_TRUE(waitUntil([&] { return !app.window->isVisible(); }, 5s));
    EXPECT_FALSE(sl().isRegistered<TransportStartup>());
}

}  // namespace
}  // namespace kestrix::e2e
