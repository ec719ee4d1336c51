#include "native/actuator_test_ffi_data_source.h"

namespace kestrix {

void ActuatorTestFfiDataSource::send(const ActuatorTestCommand& command, int linkId, int systemId) {
    const ActuatorTest test = actuatorTestToNative(++_requestCounter, command);
    _session->commandBridge().testActuator(VehicleId{linkId, systemId, 0}, test);
}

Stream<ActuatorTestAckModel> ActuatorTestFfiDataSource::acks() {
    return _session->commandBridge()
        .events()
        .where([](const CommandAck& ack) { return ack.command == CommandType::actuatorTest; })
        .map([](const CommandAck& ack) { return *ActuatorTestAckModel::fromNative(ack); });
}

}  // namespace kestrix
