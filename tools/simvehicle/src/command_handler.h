#pragma once

#include <array>
#include <functional>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "actuator_test_behaviour.h"
#include "autotune_behaviour.h"
#include "flight_model.h"
#include "mavlink/frame.h"
#include "motor_test.h"
#include "simvehicle/command_script.h"
#include "simvehicle/received_command.h"
#include "telemetry.h"
#include "telemetry_streams.h"
#include "vehicle_core.h"

namespace kestrix::sim {

// COMMAND_LONG and COMMAND_INT: carries out what the vehicle supports and answers with
// COMMAND_ACK, or answers as a test scripted it.
class CommandHandler {
 public:
  CommandHandler(VehicleCore& core, FlightModel& flight, Telemetry& telemetry, TelemetryStreams& streams,
                 MotorTest& motors);

  // Notes a COMMAND_LONG/COMMAND_INT addressed to this vehicle, whichever part of it answers.
  void record(const mavlink::Frame& frame);
  // Handles COMMAND_LONG/COMMAND_INT frames; false for other messages.
  bool receive(const mavlink::Frame& frame);
  void advance();

  void script(std::uint16_t command, ScriptedAnswer answer) { scripts_[command] = std::move(answer); }
  void clear_script(std::uint16_t command) { scripts_.erase(command); }
  // Called when a reboot is accepted.
  void set_on_reboot(std::function<void()> on_reboot) { on_reboot_ = std::move(on_reboot); }
  // Every command addressed to this vehicle, in arrival order.
  const std::vector<ReceivedCommand>& received() const noexcept { return received_; }

 private:
  struct Command {
    std::uint16_t id = 0;
    std::array<float, 4> param{};  // param1..4
    double lat = NAN;              // param5/x, degrees when a position
    double lon = NAN;              // param6/y
    float z = NAN;                 // param7/z
    std::uint8_t frame = 0;        // MAV_FRAME of a position (COMMAND_LONG: absolute)
    std::uint8_t from_system = 0;
    std::uint8_t from_component = 0;
  };
  std::function<void()> on_reboot_;
  struct Pending {
    SimTime due;
    ScriptedAck ack;
    bool take_effect;
    Command command;
  };

  void handle(const Command& command);
  std::uint8_t execute(const Command& command);
  void ack(const Command& command, std::uint8_t result, std::uint8_t progress = 0);
  double altitude_amsl(const Command& command, float alt) const;

  VehicleCore& core_;
  FlightModel& flight_;
  Telemetry& telemetry_;
  TelemetryStreams& streams_;
  ActuatorTestBehaviour actuators_;
  AutotuneBehaviour autotune_;
  std::map<std::uint16_t, ScriptedAnswer> scripts_;
  std::deque<Pending> pending_;
  std::vector<ReceivedCommand> received_;
};

}  // namespace kestrix::sim
