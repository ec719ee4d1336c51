/*
 * Turns one actuator test into a request with a single command step. The numbers are checked
 * first, then a duration of exactly 0 is read as a stop, and the autopilot type picks which
 * builder fills in the step. Bad numbers, an out-of-range PX4 index or another autopilot end in an
 * error, so no request is returned.
 */
#include "actuator_commands.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core_error.h"
#include "mavlink/enums.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {

// ACTUATOR_OUTPUT_FUNCTION numbers the first 16 motors from 1 and the first 16 servos from 33.
constexpr std::uint16_t kPx4Outputs = 16;
constexpr float kFirstPx4Motor = 1;
constexpr float kFirstPx4Servo = 33;
constexpr float kServoCentreUs = 1500;
constexpr float kServoHalfRangeUs = 500;

[[noreturn]] void invalid(const std::string& text) { fail(KESTRIX_ERR_INVALID_ARGUMENT, text); }

CommandStep px4Step(const KestrixActuatorTest& test, bool stop) {
    // Without this limit motor 33 would come out as function 33, which is the first servo.
    if (test.index > kPx4Outputs) {
        invalid("PX4 tests motors and servos 1.." + std::to_string(kPx4Outputs) + ", got " +
                std::to_string(test.index));
    }
    const float first = test.kind == KESTRIX_ACTUATOR_MOTOR ? kFirstPx4Motor : kFirstPx4Servo;
    CommandStep step;
    step.command = mav::MavCmd::ACTUATOR_TEST;
    step.param[0] = stop ? std::numeric_limits<float>::quiet_NaN() : test.value;
    step.param[1] = stop ? 0.0f : test.duration_s;
    // Motor 3 gives 1 + 2 = 3, servo 3 gives 33 + 2 = 35.
    step.param[4] = first + static_cast<float>(test.index - 1);
    return step;
}

CommandStep arduPilotStep(const KestrixActuatorTest& test, bool stop) {
    CommandStep step;
    if (test.kind == KESTRIX_ACTUATOR_MOTOR) {
        constexpr float kThrottlePercent = 0;  // MOTOR_TEST_THROTTLE_PERCENT
        step.command = mav::MavCmd::DO_MOTOR_TEST;
        step.param[0] = static_cast<float>(test.index);
        step.param[1] = kThrottlePercent;
        // A negative throttle becomes 0, 0.25 becomes 25 and 1.5 is held at 100.
        step.param[2] = stop ? 0.0f : std::clamp(test.value, 0.0f, 1.0f) * 100.0f;
        step.param[3] = stop ? 0.0f : test.duration_s;
        step.param[4] = 0;  // this motor only
        return step;
    }
    step.command = mav::MavCmd::DO_SET_SERVO;
    step.param[0] = static_cast<float>(test.index);
    // 0.5 gives 1500 + 250 = 1750 us. This step carries no duration, so for a servo the duration
    // only tells a stop from a move.
    step.param[1] =
        stop ? kServoCentreUs : kServoCentreUs + std::clamp(test.value, -1.0f, 1.0f) * kServoHalfRangeUs;
    return step;
}

}  // namespace

CommandRequest actuatorTestRequest(const KestrixActuatorTest& test, std::uint8_t mavAutopilot) {
    // NaN has to be refused here: PX4 would take it as a stop, std::clamp would let it through,
    // and a NaN duration is not caught by the < 0 test.
    if (!std::isfinite(test.value) || !std::isfinite(test.duration_s) || test.duration_s < 0) {
        invalid("actuator test needs a finite value and a finite duration of 0 or more seconds, got value " +
                std::to_string(test.value) + " for " + std::to_string(test.duration_s) + " s");
    }
    const bool stop = test.duration_s == 0;
    CommandRequest request;
    request.requestId = test.request_id;
    request.commandType = KESTRIX_COMMAND_ACTUATOR_TEST;
    request.tracked = false;
    request.retransmit = false;
    switch (mavAutopilot) {
        case mav::MavAutopilot::PX4:
            request.steps = {px4Step(test, stop)};
            break;
        case mav::MavAutopilot::ARDUPILOTMEGA:
            request.steps = {arduPilotStep(test, stop)};
            break;
        default:
            fail(KESTRIX_ERR_UNSUPPORTED,
                 "actuator tests need a PX4 or ArduPilot autopilot; the vehicle reports autopilot " +
                     std::to_string(mavAutopilot));
    }
    return request;
}

}  // namespace vantrel
