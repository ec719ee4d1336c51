/*
 * Judges motor and servo test commands by the rules of the configured autopilot and passes
 * accepted motor tests on to the shared MotorTest. handle first asks check for a verdict and
 * touches the motors only when that is ACCEPTED; check itself changes nothing. Accepted servo
 * commands are answered but drive no output here.
 */
#include "actuator_test_behaviour.h"

#include <cmath>

#include "mavlink/enums.h"

namespace kestrix::sim {

using namespace mavlink;

namespace {

// ACTUATOR_OUTPUT_FUNCTION motors 1..16 and servos 33..48, or 1000 + PX4's own numbering.
bool px4_output_function(float value) {
  // Must come before std::lround, whose result is unspecified for NaN and infinity. The value is
  // then rounded, so 16.4 counts as motor 16, while 17 is refused.
  if (!std::isfinite(value)) return false;
  const long function = std::lround(value);
  return (function >= 1 && function <= 16) || (function >= 33 && function <= 48) || function >= 1000;
}

}  // namespace

std::optional<std::uint8_t> ActuatorTestBehaviour::handle(std::uint16_t command, const float (&param)[5]) {
  const auto result = check(command, param);
  if (result != MavResult::ACCEPTED) return result;
  if (command == MavCmd::ACTUATOR_TEST) {
    const long function = std::lround(param[4]);
    // Servo functions and those from 1000 up are accepted too, but they have no motor to turn.
    if (function >= 1 && function <= 16) motors_.px4_test(static_cast<int>(function), param[0], param[1]);
  } else if (command == MavCmd::DO_MOTOR_TEST) {
    constexpr float kThrottlePercent = 0;  // MOTOR_TEST_THROTTLE_PERCENT
    // Other throttle types are accepted by check without turning a motor.
    if (param[1] == kThrottlePercent) motors_.ardupilot_test(static_cast<int>(param[0]), param[2], param[3]);
  }
  return result;
}

std::optional<std::uint8_t> ActuatorTestBehaviour::check(std::uint16_t command, const float (&param)[5]) const {
  const bool px4 = core_.config.autopilot == Autopilot::px4;
  if (px4 && command == MavCmd::ACTUATOR_TEST) {
    // Below 1000 PX4 knows only motors 1..16 and servos 33..48; the rest it leaves unanswered.
    if (core_.config.realistic && !px4_output_function(param[4]) && std::isfinite(param[4]) &&
        std::lround(param[4]) < 1000) {
      // Comes before the armed check, so function 17 gets no answer even while armed. A NaN
      // function does not end up here; it is DENIED below.
      return kNoAnswer;
    }
    if (flight_.armed()) return MavResult::DENIED;
    // NaN value stops the output; otherwise -1..1 for at most a few seconds.
    const bool value_ok = std::isnan(param[0]) || (param[0] >= -1.0f && param[0] <= 1.0f);
    const bool timeout_ok = std::isfinite(param[1]) && param[1] >= 0;
    return value_ok && timeout_ok && px4_output_function(param[4]) ? MavResult::ACCEPTED : MavResult::DENIED;
  }
  if (!px4 && command == MavCmd::DO_MOTOR_TEST) {
    if (flight_.armed()) return MavResult::FAILED;
    const bool motor_ok = param[0] >= 1 && param[0] <= 32;
    // The 0 to 100 range applies to throttle type 0 alone; for another type, param[2] is not
    // checked.
    const bool percent_ok = param[1] != 0 || (param[2] >= 0 && param[2] <= 100);
    return motor_ok && percent_ok && param[3] >= 0 ? MavResult::ACCEPTED : MavResult::FAILED;
  }
  if (!px4 && command == MavCmd::DO_SET_SERVO) {
    return param[0] >= 1 && param[1] >= 800 && param[1] <= 2200 ? MavResult::ACCEPTED : MavResult::FAILED;
  }
  return std::nullopt;
}

}  // namespace kestrix::sim
