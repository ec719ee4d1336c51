/*
 * Narrows shared streams to one target and passes commands on, turning whatever is thrown into a
 * Failure. Every method asks the provider for the data source afresh, and the two watching methods
 * hand that source on with the stream they return. Commands and answers travel apart: a command's
 * result covers the sending alone, and an autotune answer arrives through the watching stream.
 */
#include "tuning/telemetry/tuning_telemetry_repository_impl.h"

#include <exception>

#include "core/map_transport_error.h"
#include "telemetry/failure_stream.h"

namespace kestrix {

TuningTelemetryRepositoryImpl::TuningTelemetryRepositoryImpl(DataSourceProvider provider)
    : _provider(std::move(provider)) {}

Result<Stream<ControllerState>> TuningTelemetryRepositoryImpl::watch(const VehicleTarget& target) {
    try {
        // Called inside the try, so a provider that throws ends as a Failure too.
        auto source = _provider();
        // Copied as plain numbers, because the filter runs when the reference to the target may be
        // long gone.
        const int linkId = target.linkId;
        const int systemId = target.systemId;
        Stream<ControllerState> records =
            source->states()
                .where([linkId, systemId](const ControllerStateModel& record) {
                    // Both must match: system 1 on link 0 and system 1 on link 2 are different
                    // targets.
                    return record.linkId == linkId && record.systemId == systemId;
                })
                .map([](const ControllerStateModel& record) { return static_cast<ControllerState>(record); });
        // The stream keeps its data source alive while listened to.
        return withFailures(std::move(records), source);
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

Result<void> TuningTelemetryRepositoryImpl::selectStream(const VehicleTarget& target, ControllerStream stream) {
    try {
        _provider()->selectStream(target.linkId, stream, target.systemId);
        return {};
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

Result<void> TuningTelemetryRepositoryImpl::requestAutotune(const VehicleTarget& target) {
    try {
        _provider()->requestAutotune(target.linkId, target.systemId);
        return {};
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

Result<Stream<AutotuneReply>> TuningTelemetryRepositoryImpl::watchAutotune(const VehicleTarget& target) {
    try {
        auto source = _provider();
        const int linkId = target.linkId;
        const int systemId = target.systemId;
        Stream<AutotuneReply> replies =
            source->autotuneAcks()
                .where([linkId, systemId](const AutotuneAckModel& ack) {
                    // Tested before the map below, which keeps the reply and drops the ids.
                    return ack.linkId == linkId && ack.systemId == systemId;
                })
                .map([](const AutotuneAckModel& ack) { return ack.reply; });
        return withFailures(std::move(replies), source);
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

}  // namespace kestrix
