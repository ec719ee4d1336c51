/*
 * Sends tests and maps their acknowledgements through the session's command bridge; the counter is
 * raised before use, so the first request id is 2^40 + 1.
 */
#include "native/actuator_test_ffi_data_source.h"

#include "native/map_present.h"

namespace kestrix {

void ActuatorTestFfiDataSource::send(const ActuatorTestCommand& command, int linkId, int systemId) {
    const ActuatorTest test = actuatorTestToNative(++_requestCounter, command);
    _session->commandBridge().testActuator(VehicleId{linkId, systemId, 0}, test);
}

Stream<ActuatorTestAckModel> ActuatorTestFfiDataSource::acks() {
    return mapPresent(_session->commandBridge().events(), &ActuatorTestAckModel::fromNative);
}

}  // namespace kestrix
