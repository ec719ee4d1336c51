// What a vehicle says about itself and how much telemetry it sends, per autopilot.
#include <gtest/gtest.h>

#include <set>

#include "mavlink/mavlink.h"
#include "vehicle_harness.h"

namespace kestrix::sim {
namespace {

using namespace mavlink;
using namespace std::chrono_literals;
using testing::config_of;
using testing::VehicleHarness;

template <class M>
std::size_t count(const VehicleHarness& h) {
  return h.sent<M>().size();
}

TEST(Identity, HeartbeatNamesAutopilotTypeAndMode) {
  struct Case {
    Autopilot autopilot;
    VehicleKind kind;
    std::uint8_t mav_autopilot;
    std::uint8_t mav_type;
    // The mode the vehicle starts in, since the test commands none before it looks.
    std::uint32_t custom_mode;
  };
  const Case cases[] = {
      {Autopilot::px4, VehicleKind::copter, MavAutopilot::PX4, MavType::QUADROTOR,
       px4_custom_mode(Px4MainMode::AUTO, Px4AutoSubMode::LOITER)},
      {Autopilot::ardupilot, VehicleKind::copter, MavAutopilot::ARDUPILOTMEGA, MavType::QUADROTOR, CopterMode::STABILIZE},
      {Autopilot::ardupilot, VehicleKind::plane, MavAutopilot::ARDUPILOTMEGA, MavType::FIXED_WING, PlaneMode::MANUAL},
      {Autopilot::ardupilot, VehicleKind::rover, MavAutopilot::ARDUPILOTMEGA, MavType::GROUND_ROVER, RoverMode::MANUAL},
      {Autopilot::ardupilot, VehicleKind::sub, MavAutopilot::ARDUPILOTMEGA, MavType::SUBMARINE, SubMode::MANUAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(to_string(c.autopilot)) + " " + to_string(c.kind));
    VehicleHarness h(config_of(c.autopilot, c.kind));
    // Heartbeats come about once per second, so 1.5 s is enough for at least one.
    h.run(1500ms);
    const auto hb = h.last<Heartbeat>();
    ASSERT_TRUE(hb);
    EXPECT_EQ(hb->autopilot, c.mav_autopilot);
    EXPECT_EQ(hb->type, c.mav_type);
    EXPECT_EQ(hb->custom_mode, c.custom_mode);
    EXPECT_TRUE(hb->base_mode & MavModeFlag::CUSTOM_MODE_ENABLED);
    // An idle vehicle must show itself disarmed in two places: this flag is clear and
    // system_status is STANDBY.
    EXPECT_FALSE(hb->base_mode & MavModeFlag::SAFETY_ARMED);
    EXPECT_EQ(hb->system_status, MavState::STANDBY);
    EXPECT_EQ(hb->mavlink_version, 3);
  }
}

TEST(Identity, AutopilotVersionTellsTheParameterEncoding) {
  for (Autopilot autopilot : {Autopilot::px4, Autopilot::ardupilot}) {
    VehicleHarness h(config_of(autopilot));
    h.command(MavCmd::REQUEST_MESSAGE, {AutopilotVersion::kId});
    const auto v = h.last<AutopilotVersion>();
    ASSERT_TRUE(v);
    // Exactly one of the two encoding bits may be set, because a ground station picks its decoding
    // by them. The integer 1 sent bytewise looks like the float 1.4e-45, while a C cast sends it
    // as 1.0, so the wrong choice garbles integer parameters.
    const bool px4 = autopilot == Autopilot::px4;
    EXPECT_EQ((v->capabilities & MavProtocolCapability::PARAM_ENCODE_BYTEWISE) != 0, px4);
    EXPECT_EQ((v->capabilities & MavProtocolCapability::PARAM_ENCODE_C_CAST) != 0, !px4);
    EXPECT_TRUE(v->capabilities & MavProtocolCapability::MISSION_INT);
    // The lowest byte of the version holds the release type; the numbers sit in the bytes above
    // it.
    EXPECT_EQ(v->flight_sw_version & 0xFF, FirmwareVersionType::OFFICIAL);
    EXPECT_EQ(h.acks_for(MavCmd::REQUEST_MESSAGE), std::vector<std::uint8_t>{MavResult::ACCEPTED});
  }
}

TEST(Streams, Px4StreamsItsDefaultsAtOnce) {
  VehicleHarness h(config_of(Autopilot::px4));
  h.run(2000ms);
  // Over 2 s, 40 messages mean 20 per second, and the 10 positions below mean 5 per second. The
  // tolerance covers where in its period each stream starts.
  EXPECT_NEAR(count<Attitude>(h), 40, 2);
  EXPECT_NEAR(count<GlobalPositionInt>(h), 10, 1);
  EXPECT_NEAR(count<Heartbeat>(h), 2, 1);
  EXPECT_GE(count<SysStatus>(h), 2u);
  EXPECT_GE(count<HomePosition>(h), 1u);
}

TEST(Streams, RealisticVehiclesStreamMoreThanTheGroundStationNeedsAndANewerDialect) {
  // Messages the codec defines besides the core's, and ids it does not define at all.
  const auto streamed = [](const VehicleHarness& h) {
    std::set<std::uint32_t> known, unknown;
    // A new parser for each call, so no half-read frame carries over from one vehicle to the next.
    mavlink::Parser parser;
    for (const auto& bytes : h.raw()) {
      parser.feed(
          bytes, [&](const mavlink::Frame& f) { known.insert(f.msgid); },
          [&](const mavlink::Frame& f) { unknown.insert(f.msgid); });
    }
    return std::pair{known, unknown};
  };
  for (Autopilot autopilot : {Autopilot::px4, Autopilot::ardupilot}) {
    SCOPED_TRACE(to_string(autopilot));
    VehicleConfig config = config_of(autopilot);
    config.realistic = true;
    VehicleHarness h(config);
    RequestDataStream all;
    all.target_system = 1;
    all.target_component = 1;
    all.req_stream_id = MavDataStream::ALL;
    all.req_message_rate = 4;
    all.start_stop = 1;
    // ArduPilot holds back its telemetry until a stream is requested, while PX4 streams unasked,
    // so only the former needs the request.
    if (autopilot == Autopilot::ardupilot) h.send(all);
    h.run(3000ms);
    const auto [known, unknown] = streamed(h);
    for (std::uint32_t id : {SystemTime::kId, Vibration::kId, PowerStatus::kId, NavControllerOutput::kId}) {
      EXPECT_TRUE(known.contains(id)) << id;
    }
    if (autopilot == Autopilot::ardupilot) {
      for (std::uint32_t id : {Meminfo::kId, Ahrs2::kId, EkfStatusReport::kId}) EXPECT_TRUE(known.contains(id)) << id;
    }
    // The sets must match exactly: both ids have to turn up within the 3 s, and no other undefined
    // id may. If the codec learns one of them, it moves to the known set and this line has to
    // change.
    EXPECT_EQ(unknown, (std::set<std::uint32_t>{369, 441}));

    // The same request and run time without the realistic setting, so the extra messages can only
    // come from that setting.
    VehicleHarness plain(config_of(autopilot));
    if (autopilot == Autopilot::ardupilot) plain.send(all);
    plain.run(3000ms);
    EXPECT_FALSE(streamed(plain).first.contains(Vibration::kId));
    EXPECT_TRUE(streamed(plain).second.empty());
  }
}

TEST(Streams, ArduPilotWaitsForAStreamRequest) {
  VehicleHarness h(config_of(Autopilot::ardupilot));
  h.run(2000ms);
  EXPECT_GE(count<Heartbeat>(h), 2u);
  EXPECT_EQ(count<GlobalPositionInt>(h), 0u);
  EXPECT_EQ(count<Attitude>(h), 0u);

  RequestDataStream position;
  position.target_system = 1;
  position.target_component = 1;
  position.req_stream_id = MavDataStream::POSITION;
  position.req_message_rate = 4;
  position.start_stop = 1;
  h.send(position);
  // Counting starts after the request has been handled, so 4 per second over the next 2 s gives 8.
  h.clear();
  h.run(2000ms);
  EXPECT_NEAR(count<GlobalPositionInt>(h), 8, 1);
  EXPECT_EQ(count<Attitude>(h), 0u);

  // One message by its own interval, then the stream stopped again.
  h.command(MavCmd::SET_MESSAGE_INTERVAL, {Attitude::kId, 100000});
  EXPECT_EQ(h.acks_for(MavCmd::SET_MESSAGE_INTERVAL), std::vector<std::uint8_t>{MavResult::ACCEPTED});
  position.start_stop = 0;
  h.send(position);
  h.clear();
  h.run(2000ms);
  EXPECT_NEAR(count<Attitude>(h), 20, 1);
  EXPECT_EQ(count<GlobalPositionInt>(h), 0u);

  h.command(MavCmd::GET_MESSAGE_INTERVAL, {Attitude::kId});
  const auto interval = h.last<MessageInterval>();
  ASSERT_TRUE(interval);
  // The answer is the interval set above, untouched by the stopped stream.
  EXPECT_EQ(interval->interval_us, 100000);
}

TEST(Streams, MessageIntervalOffAndDefault) {
  VehicleHarness h(config_of(Autopilot::px4));
  // An interval of -1 turns the message off. Clearing afterwards drops any Attitude sent before
  // the command took effect.
  h.command(MavCmd::SET_MESSAGE_INTERVAL, {Attitude::kId, -1});
  h.clear();
  h.run(1000ms);
  EXPECT_EQ(count<Attitude>(h), 0u);
  h.command(MavCmd::SET_MESSAGE_INTERVAL, {Attitude::kId, 0});  // back to the default rate
  h.clear();
  h.run(1000ms);
  // The same 20 per second that PX4 streams by default, so the interval of 0 restored the rate and
  // did not mean "as fast as possible".
  EXPECT_NEAR(count<Attitude>(h), 20, 1);
  // 9999 is not a message the vehicle can stream, so it is refused rather than accepted without
  // effect.
  h.command(MavCmd::SET_MESSAGE_INTERVAL, {9999, 1000});
  EXPECT_EQ(h.acks_for(MavCmd::SET_MESSAGE_INTERVAL).back(), MavResult::DENIED);
}

TEST(Streams, HomePositionAndTimesyncOnRequest) {
  VehicleConfig c = config_of(Autopilot::ardupilot);
  c.home = {25.04, 121.56, 12.5};
  VehicleHarness h(c);
  h.command(MavCmd::REQUEST_MESSAGE, {HomePosition::kId});
  const auto home = h.last<HomePosition>();
  ASSERT_TRUE(home);
  // Latitude and longitude are degrees times 1e7, so 25.04 becomes 250400000, and the altitude is
  // in millimetres, so 12.5 m becomes 12500. Even 180 degrees gives 1.8e9, which fits a signed
  // 32-bit integer.
  EXPECT_EQ(home->latitude, 250400000);
  EXPECT_EQ(home->longitude, 1215600000);
  EXPECT_EQ(home->altitude, 12500);

  // Nothing has run before this, so the vehicle's clock then stands at exactly 500 ms. The reply
  // returns ts1 unchanged, which lets the sender match it to its request, and puts that clock in
  // tc1.
  h.run(500ms);
  TimeSync ts;
  ts.ts1 = 123456789;
  h.send(ts);
  const auto reply = h.last<TimeSync>();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->ts1, 123456789);
  EXPECT_EQ(reply->tc1, 500'000'000);  // the vehicle's clock in nanoseconds
  EXPECT_EQ(reply->target_system, 255);
}

TEST(Streams, RcChannelsCarryTheTransmitterATestSets) {
  VehicleHarness h;
  // Channels are numbered from 1, so channel 5 shows up as chan5_raw.
  h.vehicle().set_rc_channel(5, 1800);
  h.vehicle().set_rc_channel(17, 1200);
  h.vehicle().set_rc_channel(2, UINT16_MAX);  // the receiver lost this channel
  h.clear();
  ASSERT_TRUE(h.run_until([&] { return !h.sent<RcChannels>().empty(); }, 3s));
  auto rc = h.sent<RcChannels>().back();
  EXPECT_EQ(rc.chan5_raw, 1800);
  EXPECT_EQ(rc.chan17_raw, 1200);
  EXPECT_EQ(rc.chan2_raw, UINT16_MAX);
  // Channel 1 was not set and keeps the vehicle's own value, so setting some channels leaves the
  // others alone.
  EXPECT_EQ(rc.chan1_raw, 1500);
  EXPECT_EQ(rc.chan3_raw, 1000);  // the vehicle's own throttle while disarmed
  // An empty value gives the channel back to the vehicle, so it returns from 1800 to 1500.
  h.vehicle().set_rc_channel(5, std::nullopt);
  // Without this the wait would end at once on an old message that still carries 1800.
  h.clear();
  ASSERT_TRUE(h.run_until([&] { return !h.sent<RcChannels>().empty(); }, 3s));
  EXPECT_EQ(h.sent<RcChannels>().back().chan5_raw, 1500);
}

}  // namespace
}  // namespace kestrix::sim
