// The simulated vehicle in realistic mode answers as the recorded sessions with a real ArduCopter
// and a real PX4 show: motor tests, calibration cancels, parameter and mission answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mavlink/mavlink.h"
#include "vehicle_harness.h"

namespace kestrix::sim {
namespace {

using namespace mavlink;
using namespace std::chrono_literals;
using testing::config_of;
using testing::VehicleHarness;

// Switches the simulated vehicle to realistic mode and checks the exact answers, texts and timing
// it then gives. Each test sends commands through VehicleHarness, advances simulated time where an
// answer or a state needs it, and reads the recorded frames, the status texts and the servo
// outputs. Records pile up until clear(), so a test that compares a complete list of acks or texts
// depends on where it last cleared. Several tests also reboot the vehicle by command to show which
// states last until then.
VehicleConfig realistic(Autopilot autopilot) {
  VehicleConfig c = config_of(autopilot);
  c.realistic = true;
  return c;
}

// Returns the texts since the last clear() in the order sent. Tests that take back() rely on at
// least one having arrived.
std::vector<std::string> texts(const VehicleHarness& h) {
  std::vector<std::string> out;
  for (const auto& t : h.sent<StatusText>()) out.emplace_back(text_view(t.text));
  return out;
}

// Reads what the heartbeat claims, which during a motor test differs from the snapshot's armed
// flag.
bool armedBit(const Heartbeat& hb) { return (hb.base_mode & MavModeFlag::SAFETY_ARMED) != 0; }

TEST(RealisticMotorTest, ArduCopterArmsItselfForTheTestAndDrivesTheOutputOfItsTestOrder) {
  VehicleHarness h(realistic(Autopilot::ardupilot));
  ASSERT_TRUE(h.vehicle().set_param("FRAME_TYPE", 0));  // the "+" quad
  // Gives the vehicle time for a heartbeat, since the next line uses the last one without checking
  // that it exists.
  h.run(1100ms);
  ASSERT_FALSE(armedBit(*h.last<Heartbeat>()));
  EXPECT_EQ(h.snapshot().servo_outputs[0], 1000);
  // A quad uses the first four outputs; the fifth reads 0 and not the idle value of 1000.
  EXPECT_EQ(h.snapshot().servo_outputs[4], 0);

  h.command(MavCmd::DO_MOTOR_TEST, {1, 0, 10, 2, 0, 0, 0});  // test order 1, 10 %, 2 s
  EXPECT_EQ(h.acks_for(MavCmd::DO_MOTOR_TEST), std::vector<std::uint8_t>{MavResult::ACCEPTED});
  EXPECT_EQ(texts(h).back(), "starting motor test");
  // Outputs are indexed from 0, and 10 % throttle adds 100 to the idle 1000. Test order and output
  // number differ: order 1 drives output 3, order 2 drives output 1.
  EXPECT_EQ(h.snapshot().servo_outputs[2], 1100);  // output 3
  EXPECT_EQ(h.snapshot().servo_outputs[0], 1000);
  h.run(1000ms);
  EXPECT_TRUE(armedBit(*h.last<Heartbeat>()));
  EXPECT_EQ(h.last<Heartbeat>()->system_status, MavState::STANDBY);
  EXPECT_FALSE(h.snapshot().armed);  // the vehicle itself is not armed for flying
  // Brings the time to 2.1 s, just past the 2 s test.
  h.run(1100ms);
  EXPECT_EQ(texts(h).back(), "finished motor test");
  EXPECT_EQ(h.snapshot().servo_outputs[2], 1000);
  // The armed bit is read from a heartbeat, so one sent after the test's end is needed before it
  // can show as cleared.
  h.run(1000ms);
  EXPECT_FALSE(armedBit(*h.last<Heartbeat>()));

  h.command(MavCmd::DO_MOTOR_TEST, {2, 0, 10, 2, 0, 0, 0});
  EXPECT_EQ(h.snapshot().servo_outputs[0], 1100);  // test order 2 is output 1
  // Sent without any time passing, so it is this command and not the first test's own 2 s that
  // stops the motor.
  h.command(MavCmd::DO_MOTOR_TEST, {2, 0, 0, 0, 0, 0, 0});  // no time left: the test ends
  EXPECT_EQ(texts(h).back(), "finished motor test");
  EXPECT_EQ(h.snapshot().servo_outputs[0], 1000);
}

TEST(RealisticMotorTest, Px4ActuatorTestMovesTheOutputAndLeavesUnknownFunctionsUnanswered) {
  VehicleHarness h(realistic(Autopilot::px4));
  EXPECT_EQ(h.snapshot().servo_outputs[0], 900);
  // The value 0.1 gives 1100, the second parameter is a time-out of 0.5 s, and the fifth picks the
  // function: 1 moves the first output.
  h.command(MavCmd::ACTUATOR_TEST, {0.1f, 0.5f, 0, 0, 1, 0, 0});
  EXPECT_EQ(h.acks_for(MavCmd::ACTUATOR_TEST), std::vector<std::uint8_t>{MavResult::ACCEPTED});
  EXPECT_EQ(h.snapshot().servo_outputs[0], 1100);
  // NAN releases the output at once. No time has passed, so the 0.5 s time-out cannot be the
  // cause.
  h.command(MavCmd::ACTUATOR_TEST, {NAN, 0, 0, 0, 1, 0, 0});
  EXPECT_EQ(h.snapshot().servo_outputs[0], 900);

  h.command(MavCmd::ACTUATOR_TEST, {0.1f, 0.5f, 0, 0, 2, 0, 0});
  EXPECT_EQ(h.snapshot().servo_outputs[1], 1100);
  h.run(600ms);  // its own time-out
  EXPECT_EQ(h.snapshot().servo_outputs[1], 900);

  // Drops the acks of the earlier tests; otherwise the check for silence would find them.
  h.clear();
  h.command(MavCmd::ACTUATOR_TEST, {0.1f, 0.5f, 0, 0, 101, 0, 0});
  h.run(2s);
  EXPECT_TRUE(h.acks_for(MavCmd::ACTUATOR_TEST).empty());
}

TEST(RealisticCalibration, ArduPilotKeepsTheAccelerometerCalibrationOpenUntilARestart) {
  VehicleHarness h(realistic(Autopilot::ardupilot));
  h.command(MavCmd::PREFLIGHT_CALIBRATION, {0, 0, 0, 0, 1, 0, 0});
  EXPECT_EQ(h.acks_for(MavCmd::PREFLIGHT_CALIBRATION), std::vector<std::uint8_t>{MavResult::ACCEPTED});
  // Evaluated afresh on each call, so its result follows clear() and later runs.
  const auto requests = [&] {
    std::vector<CommandLong> out;
    for (const auto& m : h.sent<CommandLong>()) {
      if (m.command == MavCmd::ACCELCAL_VEHICLE_POS) out.push_back(m);
    }
    return out;
  };
  ASSERT_EQ(requests().size(), 1u);
  // Console text among the frames, as on the real link.
  std::string console;
  for (const auto& raw : h.raw()) {
    // 0xFD and 0xFE open MAVLink 2 and MAVLink 1 frames; a chunk that starts otherwise counts as
    // console text. This needs each chunk to be either a frame or text, not a mix.
    if (!raw.empty() && raw[0] != 0xFD && raw[0] != 0xFE) console.append(raw.begin(), raw.end());
  }
  EXPECT_EQ(console, "Init Gyro**\n");
  EXPECT_EQ(requests()[0].target_system, 0);  // to everyone
  EXPECT_EQ(requests()[0].target_component, 0);
  EXPECT_EQ(requests()[0].param1, 1.0f);
  EXPECT_EQ(h.last<StatusText>()->severity, MavSeverity::CRITICAL);

  h.clear();
  // The same all-zero command that cancels a calibration on PX4 is unsupported here, and the
  // position requests go on.
  h.command(MavCmd::PREFLIGHT_CALIBRATION);  // all zero
  EXPECT_EQ(h.acks_for(MavCmd::PREFLIGHT_CALIBRATION), std::vector<std::uint8_t>{MavResult::UNSUPPORTED});
  h.run(3400ms);
  EXPECT_EQ(requests().size(), 3u);  // about every 1.1 s, the text only once
  EXPECT_TRUE(texts(h).empty());
  // A second calibration is turned away as long as the first is open.
  h.command(MavCmd::PREFLIGHT_CALIBRATION, {0, 0, 0, 0, 2, 0, 0});  // level
  EXPECT_EQ(h.acks_for(MavCmd::PREFLIGHT_CALIBRATION).back(), MavResult::TEMPORARILY_REJECTED);

  h.command(MavCmd::PREFLIGHT_REBOOT_SHUTDOWN, {1});
  EXPECT_EQ(h.acks_for(MavCmd::PREFLIGHT_REBOOT_SHUTDOWN), std::vector<std::uint8_t>{MavResult::ACCEPTED});
  // Cleared after the reboot, so that any position request found below was sent by the restarted
  // vehicle.
  h.clear();
  h.run(3s);
  EXPECT_TRUE(requests().empty());
  // The same command that was rejected above is now accepted, so the reboot did end the open
  // calibration.
  h.command(MavCmd::PREFLIGHT_CALIBRATION, {0, 0, 0, 0, 2, 0, 0});
  h.run(1s);
  EXPECT_EQ(h.acks_for(MavCmd::PREFLIGHT_CALIBRATION), std::vector<std::uint8_t>{MavResult::ACCEPTED});
}

TEST(RealisticCalibration, ArduPilotWantsARestartAfterACancelledCompassCalibration) {
  VehicleHarness h(realistic(Autopilot::ardupilot));
  h.command(MavCmd::DO_START_MAG_CAL, {0, 0, 1, 0, 0, 0, 0});
  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  EXPECT_EQ(h.acks_for(MavCmd::COMPONENT_ARM_DISARM).back(), MavResult::FAILED);
  EXPECT_EQ(texts(h).back(), "Arm: Compass calibration running");
  h.command(MavCmd::DO_CANCEL_MAG_CAL);
  EXPECT_EQ(h.acks_for(MavCmd::DO_CANCEL_MAG_CAL), std::vector<std::uint8_t>{MavResult::ACCEPTED});
  h.clear();
  h.run(1s);
  // A cancelled calibration ends silently, with no final report and no further progress.
  EXPECT_TRUE(h.sent<MagCalReport>().empty());
  EXPECT_TRUE(h.sent<MagCalProgress>().empty());

  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  // Still refused after the cancel, but for another reason: the text now asks for a reboot and no
  // longer says the calibration is running.
  EXPECT_EQ(h.acks_for(MavCmd::COMPONENT_ARM_DISARM).back(), MavResult::FAILED);
  EXPECT_EQ(texts(h).back(), "Arm: Compass calibrated requires reboot");
  EXPECT_FALSE(h.snapshot().armed);
  h.clear();
  h.run(31s);
  // The reminder comes unasked and exactly once in 31 s.
  EXPECT_EQ(texts(h), std::vector<std::string>{"PreArm: Compass calibrated requires reboot"});

  h.command(MavCmd::PREFLIGHT_REBOOT_SHUTDOWN, {1});
  // No time is run after the reboot, so the block on arming must be gone as soon as the command
  // has been handled.
  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  EXPECT_EQ(h.acks_for(MavCmd::COMPONENT_ARM_DISARM).back(), MavResult::ACCEPTED);
}

TEST(RealisticCalibration, Px4RejectsTheCancelFirstAndAcceptsItWhenTheCalibrationSeesIt) {
  VehicleHarness h(realistic(Autopilot::px4));
  h.command(MavCmd::PREFLIGHT_CALIBRATION, {1, 0, 0, 0, 0, 0, 0});
  h.run(50ms);
  // Drops the answers to the start command, so the ack lists below hold only those to the cancel.
  h.clear();
  h.command(MavCmd::PREFLIGHT_CALIBRATION);
  EXPECT_EQ(h.acks_for(MavCmd::PREFLIGHT_CALIBRATION), std::vector<std::uint8_t>{MavResult::TEMPORARILY_REJECTED});
  h.run(300ms);
  // One cancel gets two acks, so a client must not take the rejection as final. The parentheses
  // around the vector keep the macro from splitting it at the comma.
  EXPECT_EQ(h.acks_for(MavCmd::PREFLIGHT_CALIBRATION),
            (std::vector<std::uint8_t>{MavResult::TEMPORARILY_REJECTED, MavResult::ACCEPTED}));
  const auto said = h.sent<StatusText>();
  // Guards the index below, which would wrap around with fewer than two texts.
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(text_view(said[said.size() - 2].text), "[cal] calibration cancelled");
  EXPECT_EQ(text_view(said.back().text), "[cal] calibration failed: gyro");
  EXPECT_EQ(said.back().severity, MavSeverity::CRITICAL);
}

TEST(RealisticParameters, Px4OpensItsListWithTheHashAndAnswersAWriteTwice) {
  VehicleHarness h(realistic(Autopilot::px4));
  ParamRequestList list;
  list.target_system = 1;
  list.target_component = 1;
  h.send(list);
  h.run(2s);
  const auto values = h.sent<ParamValue>();
  ASSERT_GT(values.size(), 2u);
  EXPECT_EQ(text_view(values[0].param_id), "_HASH_CHECK");
  EXPECT_EQ(values[0].param_index, 0xFFFF);
  EXPECT_EQ(values[0].param_type, MavParamType::UINT32);
  EXPECT_EQ(values[1].param_index, 0);
  // The hash entry stands outside the numbering, so the whole list has one value more than
  // param_count says. The 2 s run must be long enough for all of it.
  EXPECT_EQ(values.size(), values[1].param_count + 1u);

  h.clear();
  ParamSet set;
  set.target_system = 1;
  set.target_component = 1;
  set_text(set.param_id, "NAV_DLL_ACT");
  set.param_type = MavParamType::INT32;
  set.param_value = encode_param_value(ParamEncoding::bytewise, 2, MavParamType::INT32);
  h.send(set);
  h.run(100ms);
  const auto answers = h.sent<ParamValue>();
  ASSERT_EQ(answers.size(), 2u);
  // Compares the complete messages byte for byte, so the second answer must repeat the index and
  // count as well as the value.
  EXPECT_EQ(std::memcmp(&answers[0], &answers[1], sizeof answers[0]), 0);
  EXPECT_NE(answers[0].param_index, 0xFFFF);
}

TEST(RealisticMissions, ArduPilotTellsItsItemCountUnaskedAndDropsTheReturnsFrame) {
  VehicleHarness h(realistic(Autopilot::ardupilot));
  MissionCount count;
  count.target_system = 1;
  count.target_component = 1;
  count.count = 3;
  h.send(count);
  // Items are pushed without looking at the requests, which works because each is handled on send
  // and they come in order.
  for (std::uint16_t seq = 0; seq < 3; ++seq) {
    MissionItemInt item;
    item.target_system = 1;
    item.target_component = 1;
    item.seq = seq;
    item.frame = MavFrame::GLOBAL_RELATIVE_ALT_INT;
    item.command = seq == 2 ? MavCmd::NAV_RETURN_TO_LAUNCH : MavCmd::NAV_WAYPOINT;
    item.x = 240000000 + seq;
    item.y = 1210000000;
    item.z = 20;
    h.send(item);
  }
  ASSERT_EQ(h.last<MissionAck>()->type, MavMissionResult::ACCEPTED);
  const auto values = h.sent<ParamValue>();
  ASSERT_FALSE(values.empty());
  // No parameter was requested in this test; the vehicle sends the new total by itself. The 3
  // includes item 0.
  EXPECT_EQ(text_view(values.back().param_id), "MIS_TOTAL");
  EXPECT_EQ(values.back().param_index, 0xFFFF);
  EXPECT_EQ(values.back().param_value, 3.0f);
  // All three items went up with the relative frame. Only the return command loses it; the
  // waypoint before it keeps its own.
  EXPECT_EQ(h.vehicle().mission_item(2).frame, MavFrame::GLOBAL);
  EXPECT_EQ(h.vehicle().mission_item(1).frame, MavFrame::GLOBAL_RELATIVE_ALT_INT);
}

TEST(RealisticCommands, TheRequestedMessageComesBeforeTheAcknowledgement) {
  VehicleHarness h(realistic(Autopilot::px4));
  h.run(100ms);
  // Drops start-up traffic, so the order below starts with the request.
  h.clear();
  h.command(MavCmd::REQUEST_MESSAGE, {static_cast<float>(AutopilotVersion::kId)});
  std::vector<std::uint32_t> order;
  for (const auto& raw : h.raw()) {
    // A new parser for each chunk carries nothing over, so each chunk has to hold complete frames.
    mavlink::Parser parser;
    parser.feed(raw, [&](const Frame& f) {
      // Other messages, such as a heartbeat in between, are skipped: only the order of these two
      // matters.
      if (f.msgid == AutopilotVersion::kId || f.msgid == CommandAck::kId) order.push_back(f.msgid);
    });
  }
  EXPECT_EQ(order, (std::vector<std::uint32_t>{AutopilotVersion::kId, CommandAck::kId}));
}

}  // namespace
}  // namespace kestrix::sim
