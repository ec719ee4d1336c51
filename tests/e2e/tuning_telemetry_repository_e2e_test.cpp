// The tuning telemetry repository over the real core: the chosen vehicle's attitude records and
// set-points arrive fast once selected; a watch of another system sees none of them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "event_wait.h"
#include "loopback_rig.h"
#include "native/tuning_telemetry_ffi_data_source.h"
#include "tuning/telemetry/tuning_telemetry_repository_impl.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

TEST(TuningTelemetryRepositoryEndToEnd, SelectedAttitudeRecordsOfTheTargetOnly) {
    LoopbackRig rig{sim::Autopilot::px4};
    const int link = rig.connectAndStartVehicle();
    auto source = std::make_shared<TuningTelemetryFfiDataSource>(rig.session());
    TuningTelemetryRepositoryImpl repository([source] { return source; });
    VehicleTarget vehicle;
    vehicle.linkId = link;
    vehicle.systemId = 1;
    VehicleTarget other = vehicle;
    other.systemId = 2;

    auto watched = repository.watch(vehicle);
    auto watchedOther = repository.watch(other);
    ASSERT_TRUE(watched.has_value() && watchedOther.has_value());
    std::vector<ControllerState> records;
    std::size_t foreign = 0;
    Subscription feed = watched->listen([&](const ControllerState& s) { records.push_back(s); });
    Subscription otherFeed = watchedOther->listen([&](const ControllerState&) { ++foreign; });
    ASSERT_TRUE(waitUntil([&] { return !rig.telemetry.empty(); }, 5s));
    ASSERT_TRUE(repository.selectStream(vehicle, ControllerStream::attitude).has_value());

    auto setpoints = [&] {
        return std::ranges::count_if(records, [](const ControllerState& s) {
            return s.group == ControllerGroup::attitudeSetpoint && s.attitudeSetpoint[0].has_value();
        });
    };
    ASSERT_TRUE(waitUntil([&] { return setpoints() >= 25; }, 5s)) << setpoints();
    // Times move forward and the measured roll rides along with every set-point.
    EXPECT_GT(records.back().timeUs, records.front().timeUs);
    EXPECT_TRUE(records.back().attitude[0].has_value());
    EXPECT_EQ(foreign, 0U);
}

}  // namespace
}  // namespace kestrix::e2e
