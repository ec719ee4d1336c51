// Flying the simulated vehicle the way a ground station commands each autopilot.
#include <gtest/gtest.h>

#include <cmath>

#include "mavlink/mavlink.h"
#include "vehicle_harness.h"

namespace kestrix::sim {
namespace {

using namespace mavlink;
using namespace std::chrono_literals;
using testing::config_of;
using testing::VehicleHarness;

constexpr float kCustom = MavModeFlag::CUSTOM_MODE_ENABLED;

// Metres above home, so the checks read the same whether a command gave its altitude above sea
// level or above home.
double height(const VehicleSnapshot& s) { return s.position.alt - s.home.alt; }

// PX4 packs a main mode and a sub mode into one custom_mode number; landing, holding and returning
// are all sub modes of AUTO.
std::uint32_t px4_mode(std::uint8_t sub) { return px4_custom_mode(Px4MainMode::AUTO, sub); }

TEST(Px4Flight, ArmTakeOffHoldThenLand) {
  VehicleHarness h(config_of(Autopilot::px4));
  const double home_alt = h.snapshot().home.alt;
  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  // PX4 takes the last parameter as an absolute altitude, so 30 m up has to be home_alt + 30,
  // while the ArduCopter tests below pass a plain 30. NAN leaves heading, latitude and longitude
  // open.
  h.command(MavCmd::NAV_TAKEOFF, {0, 0, 0, NAN, NAN, NAN, static_cast<float>(home_alt + 30)});
  EXPECT_EQ(h.acks_for(MavCmd::COMPONENT_ARM_DISARM), std::vector<std::uint8_t>{MavResult::ACCEPTED});
  EXPECT_EQ(h.acks_for(MavCmd::NAV_TAKEOFF), std::vector<std::uint8_t>{MavResult::ACCEPTED});
  EXPECT_EQ(h.snapshot().mode_name, "TAKEOFF");
  // PX4 leaves TAKEOFF for HOLD by itself once it is at height, so the mode change marks the end
  // of the climb.
  ASSERT_TRUE(h.run_until([&] { return h.snapshot().mode_name == "HOLD"; }, 30s));
  EXPECT_NEAR(height(h.snapshot()), 30, 0.5);
  EXPECT_EQ(h.snapshot().landed_state, MavLandedState::IN_AIR);
  const auto hb = h.last<Heartbeat>();
  ASSERT_TRUE(hb);
  EXPECT_TRUE(hb->base_mode & MavModeFlag::SAFETY_ARMED);

  h.command(MavCmd::COMPONENT_ARM_DISARM, {0});  // not in the air
  // back() picks the answer to the disarm, since the list still holds the earlier answer to
  // arming.
  EXPECT_EQ(h.acks_for(MavCmd::COMPONENT_ARM_DISARM).back(), MavResult::DENIED);

  h.command(MavCmd::NAV_LAND);
  EXPECT_EQ(h.snapshot().custom_mode, px4_mode(Px4AutoSubMode::LAND));
  // No disarm command is sent: the vehicle disarms itself after touching down, so this wait covers
  // the whole landing.
  ASSERT_TRUE(h.run_until([&] { return !h.snapshot().armed; }, 120s));
  EXPECT_NEAR(height(h.snapshot()), 0, 0.01);
  EXPECT_EQ(h.snapshot().landed_state, MavLandedState::ON_GROUND);
}

TEST(Px4Flight, RepositionFliesThereAtTheCommandedSpeed) {
  VehicleHarness h(config_of(Autopilot::px4));
  const GeoPoint home = h.snapshot().home;
  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  h.command(MavCmd::NAV_TAKEOFF, {0, 0, 0, NAN, NAN, NAN, static_cast<float>(home.alt + 20)});
  ASSERT_TRUE(h.run_until([&] { return h.snapshot().mode_name == "HOLD"; }, 30s));

  // A go-to as COMMAND_INT in the relative-altitude frame, 200 m north.
  const GeoPoint goal = moved_by(home, 200, 0);
  CommandInt go;
  go.command = MavCmd::DO_REPOSITION;
  go.frame = MavFrame::GLOBAL_RELATIVE_ALT_INT;
  go.param1 = 8;  // m/s
  go.param2 = MavDoRepositionFlags::CHANGE_MODE;
  go.param4 = NAN;
  // COMMAND_INT carries latitude and longitude as degrees times 1e7. One unit is about 1 cm, so
  // rounding is far below the 0.5 m the arrival check allows.
  go.x = static_cast<std::int32_t>(std::lround(goal.lat * 1e7));
  go.y = static_cast<std::int32_t>(std::lround(goal.lon * 1e7));
  go.z = 40;
  go.target_system = 1;
  go.target_component = 1;
  h.send(go);
  EXPECT_EQ(h.acks_for(MavCmd::DO_REPOSITION), std::vector<std::uint8_t>{MavResult::ACCEPTED});
  // Five seconds at 8 m/s cover at most 40 m of the 200 m leg, so the speed and heading are read
  // in mid-cruise, not while braking at the goal.
  h.run(5s);
  EXPECT_NEAR(h.snapshot().ground_speed, 8, 0.1);
  EXPECT_NEAR(h.snapshot().heading_deg, 0, 1);
  ASSERT_TRUE(h.run_until([&] { return horizontal_distance(h.snapshot().position, goal) < 0.5; }, 60s));
  h.run(10s);  // the climb to 40 m takes longer than the leg
  EXPECT_NEAR(height(h.snapshot()), 40, 0.5);
  EXPECT_EQ(h.snapshot().mode_name, "HOLD");
}

TEST(Px4Flight, ReturnFliesHomeAndLands) {
  VehicleHarness h(config_of(Autopilot::px4));
  const GeoPoint home = h.snapshot().home;
  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  h.command(MavCmd::NAV_TAKEOFF, {0, 0, 0, NAN, NAN, NAN, static_cast<float>(home.alt + 10)});
  ASSERT_TRUE(h.run_until([&] { return h.snapshot().mode_name == "HOLD"; }, 30s));
  const GeoPoint away = moved_by(home, 0, 150);
  // The parameters are no set speed (-1), the change-mode flag (1) and no altitude (NAN).
  // Coordinates lose precision as floats: between 64 and 128 degrees neighbouring values are
  // 7.6e-6 degrees apart, up to 0.85 m on the ground, so the wait below accepts 1 m where the
  // COMMAND_INT test asks for 0.5 m.
  h.command(MavCmd::DO_REPOSITION, {-1, 1, 0, NAN, static_cast<float>(away.lat), static_cast<float>(away.lon), NAN});
  ASSERT_TRUE(h.run_until([&] { return horizontal_distance(h.snapshot().position, away) < 1; }, 60s));

  h.command(MavCmd::NAV_RETURN_TO_LAUNCH);
  EXPECT_EQ(h.snapshot().mode_name, "RTL");
  double highest = 0;
  ASSERT_TRUE(h.run_until([&] {
    // The predicate also records the peak height. The return starts from about 10 m, so a peak
    // near 30 m shows that the vehicle climbed first, which its state after landing could no
    // longer tell.
    highest = std::max(highest, height(h.snapshot()));
    return !h.snapshot().armed;
  }, 300s));
  EXPECT_NEAR(highest, 30, 0.5);  // RTL_RETURN_ALT
  EXPECT_LT(horizontal_distance(h.snapshot().position, home), 1.0);
  EXPECT_NEAR(height(h.snapshot()), 0, 0.01);
}

TEST(ArduCopterFlight, TakeOffNeedsGuidedThenFollowsPositionTargets) {
  VehicleHarness h(config_of(Autopilot::ardupilot));
  const GeoPoint home = h.snapshot().home;
  // Arming comes first so that the refused take-off below is down to the mode alone; the second
  // take-off succeeds without arming again.
  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  h.command(MavCmd::NAV_TAKEOFF, {0, 0, 0, 0, 0, 0, 30});
  EXPECT_EQ(h.acks_for(MavCmd::NAV_TAKEOFF), std::vector<std::uint8_t>{MavResult::FAILED});  // still STABILIZE

  h.command(MavCmd::DO_SET_MODE, {kCustom, CopterMode::GUIDED});
  EXPECT_EQ(h.snapshot().mode_name, "GUIDED");
  h.command(MavCmd::NAV_TAKEOFF, {0, 0, 0, 0, 0, 0, 30});  // metres above home
  EXPECT_EQ(h.acks_for(MavCmd::NAV_TAKEOFF).back(), MavResult::ACCEPTED);
  // ArduCopter stays in GUIDED after the climb, so there is no mode change to wait for as on PX4,
  // and the height itself is polled.
  ASSERT_TRUE(h.run_until([&] { return std::abs(height(h.snapshot()) - 30) < 0.3; }, 30s));
  EXPECT_EQ(h.snapshot().mode_name, "GUIDED");

  const GeoPoint goal = moved_by(home, -100, 100);
  SetPositionTargetGlobalInt target;
  target.target_system = 1;
  target.target_component = 1;
  target.coordinate_frame = MavFrame::GLOBAL_RELATIVE_ALT_INT;
  // The mask names what to ignore. 0xFF8 sets bits 3 to 11 and leaves bits 0 to 2 clear, so only
  // latitude, longitude and altitude count.
  target.type_mask = 0xFF8;  // position only
  target.lat_int = static_cast<std::int32_t>(std::lround(goal.lat * 1e7));
  target.lon_int = static_cast<std::int32_t>(std::lround(goal.lon * 1e7));
  target.alt = 25;
  h.send(target);
  ASSERT_TRUE(h.run_until([&] { return horizontal_distance(h.snapshot().position, goal) < 0.5; }, 60s));
  // The wait above looks only at horizontal distance, so the descent from 30 m to 25 m gets time
  // of its own.
  h.run(5s);
  EXPECT_NEAR(height(h.snapshot()), 25, 0.3);

  // The second parameter gives the frame, so 45 is a height above home and the climb from 25 m is
  // 20 m. Read as a relative step it would end at 70 m.
  h.command(MavCmd::DO_CHANGE_ALTITUDE, {45, MavFrame::GLOBAL_RELATIVE_ALT});
  EXPECT_EQ(h.acks_for(MavCmd::DO_CHANGE_ALTITUDE).back(), MavResult::ACCEPTED);
  h.run(20s);
  EXPECT_NEAR(height(h.snapshot()), 45, 0.3);
}

TEST(ArduCopterFlight, RepositionSwitchesToGuidedOnlyWhenAllowed) {
  VehicleHarness h(config_of(Autopilot::ardupilot));
  const GeoPoint home = h.snapshot().home;
  h.command(MavCmd::DO_SET_MODE, {kCustom, CopterMode::GUIDED});
  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  h.command(MavCmd::NAV_TAKEOFF, {0, 0, 0, 0, 0, 0, 20});
  ASSERT_TRUE(h.run_until([&] { return std::abs(height(h.snapshot()) - 20) < 0.3; }, 30s));
  // Take-off needed GUIDED, so the vehicle changes to LOITER only once it is in the air; otherwise
  // the reposition below would have no mode to switch.
  h.command(MavCmd::DO_SET_MODE, {kCustom, CopterMode::LOITER});

  const GeoPoint goal = moved_by(home, 80, 0);
  CommandInt go;
  go.command = MavCmd::DO_REPOSITION;
  go.frame = MavFrame::GLOBAL_RELATIVE_ALT_INT;
  go.param1 = -1;
  go.param4 = NAN;
  go.x = static_cast<std::int32_t>(std::lround(goal.lat * 1e7));
  go.y = static_cast<std::int32_t>(std::lround(goal.lon * 1e7));
  go.z = 20;
  go.target_system = 1;
  go.target_component = 1;
  h.send(go);  // without the change-mode flag LOITER stays
  EXPECT_EQ(h.acks_for(MavCmd::DO_REPOSITION).back(), MavResult::DENIED);
  EXPECT_EQ(h.snapshot().mode_name, "LOITER");
  // The same message goes out again with only this flag changed, so the flag alone decides between
  // DENIED and ACCEPTED.
  go.param2 = MavDoRepositionFlags::CHANGE_MODE;
  h.send(go);
  EXPECT_EQ(h.acks_for(MavCmd::DO_REPOSITION).back(), MavResult::ACCEPTED);
  EXPECT_EQ(h.snapshot().mode_name, "GUIDED");
  EXPECT_TRUE(h.run_until([&] { return horizontal_distance(h.snapshot().position, goal) < 0.5; }, 60s));
}

TEST(ArduCopterFlight, LandModeLandsAndDisarms) {
  VehicleHarness h(config_of(Autopilot::ardupilot));
  h.command(MavCmd::DO_SET_MODE, {kCustom, CopterMode::GUIDED});
  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  h.command(MavCmd::NAV_TAKEOFF, {0, 0, 0, 0, 0, 0, 10});
  ASSERT_TRUE(h.run_until([&] { return std::abs(height(h.snapshot()) - 10) < 0.3; }, 30s));
  h.command(MavCmd::DO_SET_MODE, {kCustom, CopterMode::LAND});
  ASSERT_TRUE(h.run_until([&] { return !h.snapshot().armed; }, 60s));
  // Disarming after the landing does not change the mode.
  EXPECT_EQ(h.snapshot().mode_name, "LAND");
  bool said = false;
  // Other status texts may come before or after this one, so the whole list is searched.
  for (const auto& t : h.sent<StatusText>()) said |= text_view(t.text) == "Disarming motors";
  EXPECT_TRUE(said);
}

TEST(FlightModes, ModeNumbersOfEachAutopilot) {
  struct Case {
    Autopilot autopilot;
    VehicleKind kind;
    // In the order of DO_SET_MODE: the custom-mode flag, the mode and, for PX4, the sub mode.
    // Entries not listed in a row are zero.
    std::array<float, 7> params;
    const char* name;
  };
  const Case cases[] = {
      {Autopilot::px4, VehicleKind::copter, {kCustom, Px4MainMode::AUTO, Px4AutoSubMode::MISSION}, "MISSION"},
      {Autopilot::px4, VehicleKind::copter, {kCustom, Px4MainMode::POSCTL, 0}, "POSCTL"},
      {Autopilot::px4, VehicleKind::copter, {kCustom, Px4MainMode::AUTO, Px4AutoSubMode::RTL}, "RTL"},
      {Autopilot::ardupilot, VehicleKind::copter, {kCustom, CopterMode::BRAKE}, "BRAKE"},
      {Autopilot::ardupilot, VehicleKind::copter, {kCustom, CopterMode::SMART_RTL}, "SMART_RTL"},
      {Autopilot::ardupilot, VehicleKind::plane, {kCustom, PlaneMode::LOITER}, "LOITER"},
      {Autopilot::ardupilot, VehicleKind::plane, {kCustom, PlaneMode::QLAND}, "QLAND"},
      {Autopilot::ardupilot, VehicleKind::rover, {kCustom, RoverMode::HOLD}, "HOLD"},
      {Autopilot::ardupilot, VehicleKind::sub, {kCustom, SubMode::POSHOLD}, "POSHOLD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new vehicle for each case keeps the answers apart, so the list of answers must hold
    // exactly one.
    VehicleHarness h(config_of(c.autopilot, c.kind));
    h.command(MavCmd::DO_SET_MODE, c.params);
    EXPECT_EQ(h.acks_for(MavCmd::DO_SET_MODE), std::vector<std::uint8_t>{MavResult::ACCEPTED});
    EXPECT_EQ(h.snapshot().mode_name, c.name);
    // Gives the vehicle time to send a heartbeat after the change, so the number it broadcasts can
    // be compared with its own state.
    h.run(1s);
    ASSERT_TRUE(h.last<Heartbeat>());
    EXPECT_EQ(h.last<Heartbeat>()->custom_mode, h.snapshot().custom_mode);
  }
}

TEST(FlightModes, UnknownModesAreRefused) {
  VehicleHarness px4(config_of(Autopilot::px4));
  px4.command(MavCmd::DO_SET_MODE, {kCustom, 42, 0});
  EXPECT_EQ(px4.acks_for(MavCmd::DO_SET_MODE), std::vector<std::uint8_t>{MavResult::DENIED});
  VehicleHarness copter(config_of(Autopilot::ardupilot));
  copter.command(MavCmd::DO_SET_MODE, {kCustom, 8});  // a gap in ArduCopter's numbering
  // The two autopilots refuse differently: PX4 answers DENIED and ArduCopter FAILED, and the
  // copter keeps the mode it started in.
  EXPECT_EQ(copter.acks_for(MavCmd::DO_SET_MODE), std::vector<std::uint8_t>{MavResult::FAILED});
  EXPECT_EQ(copter.snapshot().mode_name, "STABILIZE");
}

TEST(FlightModes, ArduPlaneCirclesWhereItLoiters) {
  VehicleHarness h(config_of(Autopilot::ardupilot, VehicleKind::plane));
  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  // A plane needs no take-off command here: once armed, TAKEOFF mode alone brings it up to 50 m.
  h.command(MavCmd::DO_SET_MODE, {kCustom, PlaneMode::TAKEOFF});
  ASSERT_TRUE(h.run_until([&] { return std::abs(height(h.snapshot()) - 50) < 0.5; }, 60s));  // TKOFF_ALT
  h.command(MavCmd::DO_SET_MODE, {kCustom, PlaneMode::LOITER});
  const GeoPoint centre = h.snapshot().position;
  // The circle's centre is where the plane was when LOITER began, so it first needs time to get
  // out onto the circle.
  h.run(30s);
  double farthest = 0;
  for (int i = 0; i < 60; ++i) {
    h.run(1s);
    EXPECT_GT(h.snapshot().ground_speed, 10);  // a plane never stops
    farthest = std::max(farthest, horizontal_distance(h.snapshot().position, centre));
  }
  // At more than 10 m/s the plane flies over 600 m in these 60 s, so staying within 120 m of the
  // centre means it circles, and passing 50 m means the circle has a real radius.
  EXPECT_LT(farthest, 120);
  EXPECT_GT(farthest, 50);
}

}  // namespace
}  // namespace kestrix::sim
