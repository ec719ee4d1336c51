#pragma once

#include <chrono>

namespace kestrix {

// The kind of output a motor-test command addresses.
enum class ActuatorTestKind { motor, servo };

// One motor-test request: run output `index` (1-based) at `value` (throttle 0..1) for
// `duration`. A zero duration stops the output.
struct ActuatorTestCommand {
    ActuatorTestKind kind = ActuatorTestKind::motor;
    int index = 1;
    double value = 0.0;
    std::chrono::microseconds duration{0};

    bool isStop() const { return duration == std::chrono::microseconds::zero(); }
    bool operator==(const ActuatorTestCommand&) const = default;
};

// How a vehicle answered a motor-test command.
enum class ActuatorTestOutcome { accepted, denied, failed, unsupported, other };

}  // namespace kestrix
