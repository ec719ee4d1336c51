/*
 * Passes motor-test commands to the data source and narrows its acknowledgement stream to one
 * vehicle. An exception thrown during either call comes back as a failed Result.
 */
#include "vehicle_setup/actuators/actuator_test_repository_impl.h"

#include <exception>

#include "core/map_transport_error.h"
#include "telemetry/failure_stream.h"

namespace kestrix {

Result<void> ActuatorTestRepositoryImpl::send(const VehicleTarget& target, const ActuatorTestCommand& command) {
    try {
        _provider()->send(command, target.linkId, target.systemId);
        return {};
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

Result<Stream<ActuatorTestReply>> ActuatorTestRepositoryImpl::watchReplies(const VehicleTarget& target) {
    try {
        auto source = _provider();
        // The filter runs after this call has returned, so it captures copies of the two ids and
        // not a reference to target. Both must match: the same system id on another link is
        // dropped.
        const int linkId = target.linkId;
        const int systemId = target.systemId;
        Stream<ActuatorTestReply> replies =
            source->acks()
                .where([linkId, systemId](const ActuatorTestAckModel& ack) {
                    return ack.linkId == linkId && ack.systemId == systemId;
                })
                .map([](const ActuatorTestAckModel& ack) { return ActuatorTestReply{ack.systemId, ack.outcome}; });
        // The stream keeps its data source alive while listened to.
        return withFailures(std::move(replies), source);
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

}  // namespace kestrix
