#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "mavlink/frame.h"
#include "mavlink/messages.h"
#include "simvehicle/calibration_behaviour.h"
#include "status_text.h"
#include "vehicle_core.h"

namespace kestrix::sim {

// The vehicle's sensor calibrations as each autopilot runs them: PX4 tells its progress in
// "[cal]" status texts and turns through the accelerometer sides by itself; ArduPilot asks for
// each accelerometer position and waits to be told the vehicle is placed, reports compasses
// with MAG_CAL_PROGRESS/MAG_CAL_REPORT, streams COMPASSMOT_STATUS until the ground station's
// COMMAND_ACK ends CompassMot, and answers its one-shot calibrations when they are done.
class CalibrationServer {
 public:
  // `armed` tells whether the vehicle is armed: both autopilots turn a sensor calibration away
  // for now while it is.
  CalibrationServer(VehicleCore& core, StatusTextSender& status, std::function<bool()> armed)
      : core_(core), status_(status), armed_(std::move(armed)) {}

  // Calibration commands and the ground station's COMMAND_ACK; false for everything else.
  bool receive(const mavlink::Frame& frame);
  void advance();
  void set_behaviour(const CalibrationBehaviour& behaviour) { behaviour_ = behaviour; }

 private:
  enum class Run { none, px4, ap_one_shot, ap_accel, ap_compass, ap_compass_mot };
  struct Line {
    std::uint8_t severity;
    std::string text;
  };

  bool on_command(const mavlink::CommandLong& m, std::uint8_t from_system, std::uint8_t from_component);
  // What a real autopilot does that a kinder one would not (realistic mode): ArduPilot
  // refuses the all-zero cancel of its accelerometer calibration and keeps asking for the
  // position, wants a reboot after a cancelled compass calibration and refuses to arm until
  // then; PX4 first rejects the cancel and then, once the running calibration sees it,
  // accepts it. True when the command was answered here.
  bool realistic_command(const mavlink::CommandLong& m);
  void realistic_advance();
  void cancel_px4();
  void start_px4(const mavlink::CommandLong& m);
  void start_ardupilot(const mavlink::CommandLong& m);
  // ArduPilot's ACCELCAL_VEHICLE_POS: a position to place the vehicle in, or the end of the run.
  void send_position(std::uint32_t position);
  void ask_position();
  void step();
  void ack(std::uint16_t command, std::uint8_t result);
  void stop() { run_ = Run::none; lines_.clear(); }

  VehicleCore& core_;
  StatusTextSender& status_;
  std::function<bool()> armed_;
  CalibrationBehaviour behaviour_;
  Run run_ = Run::none;
  SimTime next_{0};
  int steps_ = 0;
  std::deque<Line> lines_;          // PX4: the texts still to tell, one a step
  std::size_t position_ = 0;        // ArduPilot accelerometer: index of the position asked for
  bool waiting_ = false;            // ArduPilot accelerometer: until the ground station answers
  int compass_pct_ = 0;
  // Realistic mode.
  SimTime next_position_request_{0};  // ArduPilot repeats its position request until answered
  bool compass_needs_reboot_ = false;  // ArduPilot after a cancelled compass calibration
  SimTime next_prearm_{0};
  std::optional<SimTime> px4_cancel_at_;  // the running PX4 calibration sees the cancel then
  std::string px4_name_;
  std::uint8_t gcs_system_ = 0;
  std::uint8_t gcs_component_ = 0;
};

}  // namespace kestrix::sim
