// A realistic ArduCopter refuses a ground station's arming in the modes that forbid it, as the
// recorded ArduCopter does: COMMAND_ACK FAILED first, then the reason as a critical status text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "mavlink/mavlink.h"
#include "vehicle_harness.h"

namespace kestrix::sim {
namespace {

using namespace mavlink;
using testing::config_of;
using testing::VehicleHarness;

// Held as a float because command parameters are floats. It tells DO_SET_MODE that the next
// parameter is a custom mode number.
constexpr float kCustom = MavModeFlag::CUSTOM_MODE_ENABLED;

VehicleConfig realisticCopter() {
  VehicleConfig config = config_of(Autopilot::ardupilot);
  // The refusals depend on this switch: without it the vehicle arms even in AUTO, as the last test
  // shows.
  config.realistic = true;
  return config;
}

// What the vehicle sent in answer to an arm: message ids in order, and the status texts.
struct ArmAnswer {
  // Acks and status texts share one list so that their relative order can be checked; other
  // messages are left out.
  std::vector<std::uint32_t> order;
  std::vector<std::pair<std::uint8_t, std::string>> texts;
};

ArmAnswer arm(VehicleHarness& h) {
  // Drops what was sent earlier, so after arm() the acks and texts belong to this attempt alone.
  // That is why a vehicle armed four times in one test still shows a single ack.
  h.clear();
  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  ArmAnswer answer;
  Parser parser;
  // The raw bytes are parsed again because lookups by message type would lose the order between an
  // ack and a text.
  for (const auto& bytes : h.raw()) {
    parser.feed(bytes, [&](const Frame& f) {
      if (f.msgid == CommandAck::kId) answer.order.push_back(f.msgid);
      if (const auto text = f.msgid == StatusText::kId ? f.decode<StatusText>() : std::nullopt) {
        answer.order.push_back(f.msgid);
        // The text field has a fixed width and no terminator when full, so the length is bounded
        // by the field's size.
        answer.texts.emplace_back(text->severity, std::string(text->text.data(), ::strnlen(text->text.data(), text->text.size())));
      }
    });
  }
  return answer;
}

void upload_one_waypoint(VehicleHarness& h) {
  MissionCount count;
  count.target_system = 1;
  count.target_component = 1;
  // Two items make one waypoint, since ArduPilot keeps sequence 0 for home.
  count.count = 2;
  h.send(count);
  for (std::uint16_t seq = 0; seq < 2; ++seq) {
    MissionItemInt item;
    item.seq = seq;
    item.command = MavCmd::NAV_WAYPOINT;
    item.frame = MavFrame::GLOBAL_RELATIVE_ALT_INT;
    // Coordinates are degrees times 1e7, so adding 1000 moves the item 0.0001 degrees north, about
    // 11 m.
    item.x = static_cast<std::int32_t>(std::lround(h.snapshot().home.lat * 1e7)) + 1000;
    item.y = static_cast<std::int32_t>(std::lround(h.snapshot().home.lon * 1e7));
    item.z = 20;
    item.target_system = 1;
    item.target_component = 1;
    h.send(item);
  }
}

TEST(ArduCopterArming, RefusedInAutoAndOtherUnarmableModesWithItsOwnReasonAfterTheAck) {
  VehicleHarness h(realisticCopter());
  h.command(MavCmd::DO_SET_MODE, {kCustom, CopterMode::AUTO});
  ASSERT_EQ(h.snapshot().mode_name, "AUTO");

  ArmAnswer empty = arm(h);
  EXPECT_FALSE(h.snapshot().armed);
  EXPECT_EQ(h.acks_for(MavCmd::COMPONENT_ARM_DISARM), std::vector<std::uint8_t>{MavResult::FAILED});
  EXPECT_EQ(empty.order, (std::vector<std::uint32_t>{CommandAck::kId, StatusText::kId}));
  ASSERT_EQ(empty.texts.size(), 1u);
  EXPECT_EQ(empty.texts[0], (std::pair<std::uint8_t, std::string>{MavSeverity::CRITICAL, "Arm: Mode requires mission"}));

  upload_one_waypoint(h);
  ArmAnswer withMission = arm(h);
  ASSERT_EQ(withMission.texts.size(), 1u);
  // The mode is the same but the reason has changed: a missing mission is reported ahead of the
  // mode's own refusal.
  EXPECT_EQ(withMission.texts[0].second, "Arm: AUTO mode not armable");

  h.command(MavCmd::DO_SET_MODE, {kCustom, CopterMode::RTL});
  ArmAnswer rtl = arm(h);
  ASSERT_EQ(rtl.texts.size(), 1u);
  EXPECT_EQ(rtl.texts[0].second, "Arm: RTL mode not armable");

  // The same vehicle arms once the mode allows it, so the earlier refusals leave nothing behind.
  h.command(MavCmd::DO_SET_MODE, {kCustom, CopterMode::GUIDED});
  arm(h);
  EXPECT_TRUE(h.snapshot().armed);
  EXPECT_EQ(h.acks_for(MavCmd::COMPONENT_ARM_DISARM), std::vector<std::uint8_t>{MavResult::ACCEPTED});
}

TEST(ArduCopterArming, OnlyTheRealisticSwitchRefusesAndForcedArmingAlwaysArms) {
  VehicleHarness plain(config_of(Autopilot::ardupilot));
  plain.command(MavCmd::DO_SET_MODE, {kCustom, CopterMode::AUTO});
  arm(plain);
  EXPECT_TRUE(plain.snapshot().armed);

  VehicleHarness forced(realisticCopter());
  forced.command(MavCmd::DO_SET_MODE, {kCustom, CopterMode::AUTO});
  // Sent directly because arm() passes 1 alone, which this mode refuses; the second parameter is
  // what forces it.
  forced.command(MavCmd::COMPONENT_ARM_DISARM, {1, 2989});
  EXPECT_TRUE(forced.snapshot().armed);
}

}  // namespace
}  // namespace kestrix::sim
