#include "actuator_test_behaviour.h"

#include <cmath>

#include "mavlink/enums.h"

namespace kestrix::sim {

using namespace mavlink;

namespace {

// ACTUATOR_OUTPUT_FUNCTION motors 1..16 and servos 33..48, or 1000 + PX4's own numbering.
bool px4_output_function(float value) {
  if (!std::isfinite(value)) return false;
  const long function = std::lround(value);
  return (function >= 1 && function <= 16) || (function >= 33 && function <= 48) || function >= 1000;
}

}  // namespace

std::optional<std::uint8_t> ActuatorTestBehaviour::handle(std::uint16_t command, const float (&param)[5]) const {
  const bool px4 = core_.config.autopilot == Autopilot::px4;
  if (px4 && command == MavCmd::ACTUATOR_TEST) {
    if (flight_.armed()) return MavResult::DENIED;
    // NaN value stops the output; otherwise -1..1 for at most a few seconds.
    const bool value_ok = std::isnan(param[0]) || (param[0] >= -1.0f && param[0] <= 1.0f);
    const bool timeout_ok = std::isfinite(param[1]) && param[1] >= 0;
    return value_ok && timeout_ok && px4_output_function(param[4]) ? MavResult::ACCEPTED : MavResult::DENIED;
  }
  if (!px4 && command == MavCmd::DO_MOTOR_TEST) {
    if (flight_.armed()) return MavResult::FAILED;
    const bool motor_ok = param[0] >= 1 && param[0] <= 32;
    const bool percent_ok = param[1] != 0 || (param[2] >= 0 && param[2] <= 100);
    return motor_ok && percent_ok && param[3] >= 0 ? MavResult::ACCEPTED : MavResult::FAILED;
  }
  if (!px4 && command == MavCmd::DO_SET_SERVO) {
    return param[0] >= 1 && param[1] >= 800 && param[1] <= 2200 ? MavResult::ACCEPTED : MavResult::FAILED;
  }
  return std::nullopt;
}

}  // namespace kestrix::sim
