// A realistic vehicle reboots as the real autopilots do (captures ap_a1 and ap_a6): ArduPilot
// answers, goes away, comes back with two heartbeats a second in status BOOT, then STANDBY; PX4
// is silent for a few seconds. A plain simulated vehicle carries on.
#include <gtest/gtest.h>

#include "vehicle_harness.h"

namespace kestrix::sim {
namespace {

using namespace mavlink;
using namespace std::chrono_literals;
using testing::VehicleHarness;

VehicleConfig realistic(Autopilot autopilot) {
  VehicleConfig c = testing::config_of(autopilot);
  c.realistic = true;
  return c;
}

TEST(Restart, ArduPilotAnswersGoesAwayAndBootsBeforeItIsUpAgain) {
  VehicleHarness h(realistic(Autopilot::ardupilot));
  h.run(2s);
  h.clear();
  h.command(MavCmd::PREFLIGHT_REBOOT_SHUTDOWN, {1});
  h.run(100ms);
  EXPECT_EQ(h.acks_for(MavCmd::PREFLIGHT_REBOOT_SHUTDOWN), std::vector<std::uint8_t>{MavResult::ACCEPTED});
  h.run(100ms);
  h.clear();
  // Down: nothing goes out, and nothing is heard.
  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  h.run(950ms);
  EXPECT_TRUE(h.raw().empty());
  // Booting: only heartbeats, two a second, status BOOT, base mode 89.
  h.run(2000ms);
  const auto booting = h.sent<Heartbeat>();
  EXPECT_EQ(h.raw().size(), booting.size());
  ASSERT_GE(booting.size(), 3u);
  ASSERT_LE(booting.size(), 5u);
  for (const auto& m : booting) {
    EXPECT_EQ(m.system_status, MavState::BOOT);
    EXPECT_EQ(m.base_mode, 89);
  }
  // Up again, in standby, and the command sent while it was down never arrived.
  h.clear();
  h.run(1500ms);
  ASSERT_TRUE(h.last<Heartbeat>());
  EXPECT_EQ(h.last<Heartbeat>()->system_status, MavState::STANDBY);
  EXPECT_TRUE(h.acks_for(MavCmd::COMPONENT_ARM_DISARM).empty());
  EXPECT_FALSE(h.snapshot().armed);
}

TEST(Restart, Px4IsSilentForSecondsAndAPlainVehicleCarriesOn) {
  VehicleHarness px4(realistic(Autopilot::px4));
  px4.run(1s);
  px4.command(MavCmd::PREFLIGHT_REBOOT_SHUTDOWN, {1});
  px4.run(40ms);
  EXPECT_EQ(px4.acks_for(MavCmd::PREFLIGHT_REBOOT_SHUTDOWN), std::vector<std::uint8_t>{MavResult::ACCEPTED});
  px4.run(20ms);
  px4.clear();
  px4.run(3800ms);
  EXPECT_TRUE(px4.raw().empty());
  px4.run(1500ms);
  ASSERT_TRUE(px4.last<Heartbeat>());
  EXPECT_EQ(px4.last<Heartbeat>()->system_status, MavState::STANDBY);

  VehicleHarness plain(testing::config_of(Autopilot::ardupilot));
  plain.run(1s);
  plain.command(MavCmd::PREFLIGHT_REBOOT_SHUTDOWN, {1});
  plain.run(100ms);
  plain.clear();
  plain.run(1500ms);
  EXPECT_EQ(plain.last<Heartbeat>()->system_status, MavState::STANDBY);
}

}  // namespace
}  // namespace kestrix::sim
