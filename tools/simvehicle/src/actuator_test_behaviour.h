#pragma once

#include <cstdint>
#include <optional>

#include "flight_model.h"
#include "motor_test.h"
#include "vehicle_core.h"

namespace kestrix::sim {

// Motor and servo tests as the autopilots take them: PX4's ACTUATOR_TEST, ArduPilot's
// DO_MOTOR_TEST and DO_SET_SERVO. Both refuse while armed (PX4 denies, ArduPilot fails).
// Accepted motor tests drive the outputs of `motors`.
class ActuatorTestBehaviour {
 public:
  // A result that is not answered at all: a realistic PX4 leaves an ACTUATOR_TEST of an output
  // function it does not know without a COMMAND_ACK.
  static constexpr std::uint8_t kNoAnswer = 0xFF;

  ActuatorTestBehaviour(VehicleCore& core, const FlightModel& flight, MotorTest& motors)
      : core_(core), flight_(flight), motors_(motors) {}

  // The MAV_RESULT (or kNoAnswer) for one of the three commands (params 1..5), or none for
  // another command or one this autopilot does not have.
  std::optional<std::uint8_t> handle(std::uint16_t command, const float (&param)[5]);

 private:
  std::optional<std::uint8_t> check(std::uint16_t command, const float (&param)[5]) const;

  VehicleCore& core_;
  const FlightModel& flight_;
  MotorTest& motors_;
};

}  // namespace kestrix::sim
