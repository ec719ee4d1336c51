#pragma once

#include <cstdint>
#include <optional>

#include "flight_model.h"
#include "vehicle_core.h"

namespace kestrix::sim {

// Motor and servo tests as the autopilots take them: PX4's ACTUATOR_TEST, ArduPilot's
// DO_MOTOR_TEST and DO_SET_SERVO. Both refuse while armed (PX4 denies, ArduPilot fails).
class ActuatorTestBehaviour {
 public:
  ActuatorTestBehaviour(VehicleCore& core, const FlightModel& flight) : core_(core), flight_(flight) {}

  // The MAV_RESULT for one of the three commands (params 1..5), or none for another command
  // or one this autopilot does not have.
  std::optional<std::uint8_t> handle(std::uint16_t command, const float (&param)[5]) const;

 private:
  VehicleCore& core_;
  const FlightModel& flight_;
};

}  // namespace kestrix::sim
