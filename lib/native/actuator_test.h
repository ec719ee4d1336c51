#pragma once

#include <cstdint>
#include <optional>

#include "kestrix_core.h"
#include "native/command.h"
#include "native/actuator_test_command.h"

namespace kestrix {

// The core's output kinds (ABI numbers).
enum class ActuatorKind { motor = 0, servo = 1 };

// One actuator test as the core takes it. A duration of 0 s stops the output.
struct ActuatorTest {
    std::uint64_t requestId = 0;
    ActuatorKind kind = ActuatorKind::motor;
    int index = 1;  // 1-based
    double value = 0.0;
    double durationS = 0.0;

    bool operator==(const ActuatorTest&) const = default;

    // Fills the zero-filled 24-byte record, the reals in single precision. A request id of 0 or
    // an index outside 1..65535: KestrixInvalidArgumentException, nothing written.
    void writeTo(KestrixActuatorTest& record) const;
};

// The motor-test command as the core's request: a stop goes out as value 0 for 0 s.
ActuatorTest actuatorTestToNative(std::uint64_t requestId, const ActuatorTestCommand& command);

// A vehicle's answer to an actuator test.
struct ActuatorTestAckModel {
    int linkId = 0;
    int systemId = 0;
    ActuatorTestOutcome outcome = ActuatorTestOutcome::other;

    bool operator==(const ActuatorTestAckModel&) const = default;

    // None for the acknowledgement of any other command.
    static std::optional<ActuatorTestAckModel> fromNative(const CommandAck& ack);
};

}  // namespace kestrix
