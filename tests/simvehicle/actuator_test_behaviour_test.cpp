// Motor tests and the PX4 autotune as the simulated vehicle answers them, and ArduPilot's
// message rates falling back to what its stream requests asked for.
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

TEST(ActuatorTests, AcceptedOnTheGroundRefusedArmed) {
  struct Case {
    Autopilot autopilot;
    std::uint16_t command;
    std::array<float, 7> params;
    // The answer to the same command once the vehicle is armed; on the ground it is ACCEPTED in
    // all three cases.
    std::uint8_t armed_result;
  };
  // The first ACTUATOR_TEST parameter is the output level: 0.15 and NAN are both taken, while 2.0
  // is refused further down. The refusal when armed differs by autopilot, DENIED for PX4 and
  // FAILED for ArduPilot.
  const Case cases[] = {
      {Autopilot::px4, MavCmd::ACTUATOR_TEST, {0.15f, 0.5f, 0, 0, 3, 0, 0}, MavResult::DENIED},
      {Autopilot::px4, MavCmd::ACTUATOR_TEST, {NAN, 0, 0, 0, 34, 0, 0}, MavResult::DENIED},
      {Autopilot::ardupilot, MavCmd::DO_MOTOR_TEST, {3, 0, 15, 0.5f, 0, 0, 0}, MavResult::FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // A fresh vehicle for each case keeps the ack list to two entries, one from before arming and
    // one from after.
    VehicleHarness h(config_of(c.autopilot));
    h.command(c.command, c.params);
    h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
    h.command(c.command, c.params);
    EXPECT_EQ(h.acks_for(c.command), (std::vector<std::uint8_t>{MavResult::ACCEPTED, c.armed_result}));
  }
  VehicleHarness px4(config_of(Autopilot::px4));
  px4.command(MavCmd::ACTUATOR_TEST, {2.0f, 0.5f, 0, 0, 3, 0, 0});  // beyond full output
  px4.command(MavCmd::DO_MOTOR_TEST, {3, 0, 15, 0.5f, 0, 0, 0});    // ArduPilot's command
  EXPECT_EQ(px4.acks_for(MavCmd::ACTUATOR_TEST), std::vector<std::uint8_t>{MavResult::DENIED});
  // A known command with a bad value is DENIED, while one the autopilot does not have is
  // UNSUPPORTED.
  EXPECT_EQ(px4.acks_for(MavCmd::DO_MOTOR_TEST), std::vector<std::uint8_t>{MavResult::UNSUPPORTED});
}

TEST(Autotune, RunsInFlightWithProgressAndFailsOnLanding) {
  VehicleHarness h(config_of(Autopilot::px4));
  h.command(MavCmd::DO_AUTOTUNE_ENABLE, {1});
  EXPECT_EQ(h.last<CommandAck>()->result, MavResult::DENIED);  // on the ground

  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  // The altitude is absolute, so the climb of 20 is added to home's own altitude. The NAN fields
  // leave heading and position unspecified.
  h.command(MavCmd::NAV_TAKEOFF, {0, 0, 0, NAN, NAN, NAN, static_cast<float>(h.snapshot().home.alt + 20)});
  ASSERT_TRUE(h.run_until([&] { return h.snapshot().landed_state == MavLandedState::IN_AIR; }, 20s));
  h.command(MavCmd::DO_AUTOTUNE_ENABLE, {1});
  EXPECT_EQ(h.last<CommandAck>()->result, MavResult::IN_PROGRESS);
  EXPECT_EQ(h.last<CommandAck>()->progress, 0);
  h.run(5s);
  // Sending the enable command again during a tune asks for its progress and does not restart it.
  // 25 percent after 5 s fits a tune of 20 s, so the further 16 s bring it to 21 s, past its end.
  h.command(MavCmd::DO_AUTOTUNE_ENABLE, {1});
  EXPECT_EQ(h.last<CommandAck>()->result, MavResult::IN_PROGRESS);
  EXPECT_EQ(h.last<CommandAck>()->progress, 25);
  h.run(16s);
  h.command(MavCmd::DO_AUTOTUNE_ENABLE, {1});
  EXPECT_EQ(h.last<CommandAck>()->result, MavResult::ACCEPTED);
  EXPECT_EQ(h.last<CommandAck>()->progress, 100);

  // The last tune has finished, so the same command now starts another, which the landing cuts
  // short.
  h.command(MavCmd::DO_AUTOTUNE_ENABLE, {1});  // a new tune
  h.command(MavCmd::NAV_LAND);
  ASSERT_TRUE(h.run_until([&] { return h.snapshot().landed_state == MavLandedState::ON_GROUND; }, 120s));
  h.command(MavCmd::DO_AUTOTUNE_ENABLE, {1});
  // An interrupted tune reports FAILED, unlike the DENIED given at the top, where no tune had been
  // started.
  EXPECT_EQ(h.last<CommandAck>()->result, MavResult::FAILED);

  VehicleHarness ardupilot(config_of(Autopilot::ardupilot));
  ardupilot.command(MavCmd::DO_AUTOTUNE_ENABLE, {1});
  EXPECT_EQ(ardupilot.last<CommandAck>()->result, MavResult::UNSUPPORTED);
}

TEST(ArduPilotStreams, IntervalZeroReturnsAMessageToItsRequestedStreamRate) {
  VehicleHarness h(config_of(Autopilot::ardupilot));
  RequestDataStream extra1;
  extra1.target_system = 1;
  extra1.target_component = 1;
  extra1.req_stream_id = MavDataStream::EXTRA1;
  // 10 messages a second is 1,000,000 / 10 = 100000 microseconds, the interval expected back
  // below.
  extra1.req_message_rate = 10;
  extra1.start_stop = 1;
  h.send(extra1);
  // Overrides the stream with 20000 microseconds, or 50 a second; the zero that follows withdraws
  // the override without switching the message off.
  h.command(MavCmd::SET_MESSAGE_INTERVAL, {static_cast<float>(Attitude::kId), 20000});
  h.command(MavCmd::SET_MESSAGE_INTERVAL, {static_cast<float>(Attitude::kId), 0});
  h.command(MavCmd::GET_MESSAGE_INTERVAL, {static_cast<float>(Attitude::kId)});
  ASSERT_TRUE(h.last<MessageInterval>());
  EXPECT_EQ(h.last<MessageInterval>()->interval_us, 100000);
  h.command(MavCmd::SET_MESSAGE_INTERVAL, {static_cast<float>(AttitudeTarget::kId), 0});
  h.command(MavCmd::GET_MESSAGE_INTERVAL, {static_cast<float>(AttitudeTarget::kId)});
  EXPECT_EQ(h.last<MessageInterval>()->interval_us, -1);  // never requested: off
}

}  // namespace
}  // namespace kestrix::sim
