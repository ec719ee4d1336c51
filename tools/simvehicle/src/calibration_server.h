#pragma once

#include <cstdint>
#include <deque>
#include <functional>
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
  std::uint8_t gcs_system_ = 0;
  std::uint8_t gcs_component_ = 0;
};

}  // namespace kestrix::sim
