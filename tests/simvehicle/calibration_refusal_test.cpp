// Like both autopilots, the simulated vehicle turns a sensor calibration away for now while it
// is armed, and takes it once disarmed.
#include <gtest/gtest.h>

#include "mavlink/mavlink.h"
#include "vehicle_harness.h"

namespace kestrix::sim {
namespace {

using namespace mavlink;
using namespace std::chrono_literals;
using testing::VehicleHarness;
using testing::config_of;

TEST(CalibrationRefusal, ArmedVehiclesRefuseForNow) {
  for (Autopilot autopilot : {Autopilot::px4, Autopilot::ardupilot}) {
    SCOPED_TRACE(autopilot == Autopilot::px4 ? "px4" : "ardupilot");
    VehicleHarness h(config_of(autopilot));
    h.command(MavCmd::COMPONENT_ARM_DISARM, {1, 21196});
    ASSERT_TRUE(h.snapshot().armed);
    h.command(MavCmd::PREFLIGHT_CALIBRATION, {0, 0, 0, 0, 1, 0, 0});
    EXPECT_EQ(h.acks_for(MavCmd::PREFLIGHT_CALIBRATION).back(), MavResult::TEMPORARILY_REJECTED);
    h.command(MavCmd::COMPONENT_ARM_DISARM, {0, 21196});
    ASSERT_FALSE(h.snapshot().armed);
    h.command(MavCmd::PREFLIGHT_CALIBRATION, {1, 0, 0, 0, 0, 0, 0});
    h.run(5s);
    EXPECT_EQ(h.acks_for(MavCmd::PREFLIGHT_CALIBRATION).back(), MavResult::ACCEPTED);
  }
}

}  // namespace
}  // namespace kestrix::sim
