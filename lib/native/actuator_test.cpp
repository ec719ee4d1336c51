/*
 * Turns a motor-test command into the core's record, and a command acknowledgement back into a
 * test outcome. On the way out, actuatorTestToNative builds an ActuatorTest without checking it,
 * so a bad request id or index surfaces only in writeTo. The answer keeps the link, system and
 * outcome but no request id.
 */
#include "native/actuator_test.h"

#include "core/kestrix_exception.h"

namespace kestrix {

void ActuatorTest::writeTo(KestrixActuatorTest& record) const {
    if (requestId == 0) {
        throw KestrixInvalidArgumentException(
            QStringLiteral("requestId must be non-zero so the ACK can be correlated"));
    }
    if (index < 1 || index > 65535) {
        throw KestrixInvalidArgumentException(
            QStringLiteral("index is 1-based and must fit in 16 bits, got %1").arg(index));
    }
    record.request_id = requestId;
    record.kind = static_cast<std::uint32_t>(kind);
    // The range check above makes this narrowing lossless; 65536 would otherwise wrap to 0.
    record.index = static_cast<std::uint16_t>(index);
    record.reserved = 0;
    record.value = static_cast<float>(value);
    record.duration_s = static_cast<float>(durationS);
}

ActuatorTest actuatorTestToNative(std::uint64_t requestId, const ActuatorTestCommand& command) {
    ActuatorTest test;
    test.requestId = requestId;
    test.kind = command.kind == ActuatorTestKind::motor ? ActuatorKind::motor : ActuatorKind::servo;
    test.index = command.index;
    // A stop keeps the defaults of 0, so a throttle value left in the command is dropped.
    // Otherwise 1,500,000 microseconds become 1.5 s.
    if (!command.isStop()) {
        test.value = command.value;
        test.durationS = static_cast<double>(command.duration.count()) / 1'000'000.0;
    }
    return test;
}

std::optional<ActuatorTestAckModel> ActuatorTestAckModel::fromNative(const CommandAck& ack) {
    if (ack.command != CommandType::actuatorTest) {
        return std::nullopt;
    }
    ActuatorTestOutcome outcome = ActuatorTestOutcome::other;
    // A temporary rejection counts as denied, while in progress, which has no case here, ends as
    // other.
    switch (ack.result) {
        case CommandResult::accepted:
            outcome = ActuatorTestOutcome::accepted;
            break;
        case CommandResult::denied:
        case CommandResult::temporarilyRejected:
            outcome = ActuatorTestOutcome::denied;
            break;
        case CommandResult::failed:
            outcome = ActuatorTestOutcome::failed;
            break;
        case CommandResult::unsupported:
            outcome = ActuatorTestOutcome::unsupported;
            break;
        default:
            break;
    }
    return ActuatorTestAckModel{ack.vehicle.link, ack.vehicle.system, outcome};
}

}  // namespace kestrix
