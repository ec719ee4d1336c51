#pragma once

#include <cstdint>

#include "command_sender.h"
#include "kestrix_core.h"

namespace vantrel {

// The request that runs one checked actuator test on this autopilot. The application repeats
// a running test every 100 ms, so the request neither holds the vehicle's command slot nor is
// retransmitted; its acknowledgement is reported as an actuator test.
//   PX4: ACTUATOR_TEST, value (NaN stops), time-out, output function (motor n = n, servo n = 32 + n).
//   ArduPilot motor: DO_MOTOR_TEST in percent for the duration (0 stops).
//   ArduPilot servo: DO_SET_SERVO with the value -1..1 as 1000..2000 us (a stop centres it).
// Throws CoreError: 1 for values that are not finite, a negative duration or an index the
// autopilot cannot name; 4 for an autopilot that is neither.
CommandRequest actuatorTestRequest(const KestrixActuatorTest& test, std::uint8_t mavAutopilot);

}  // namespace vantrel
