/*
 * Turns the status texts of a data source into numbered, timestamped messages. watch() filters and
 * maps the source stream, and a failure on the way to it becomes a failed Result instead of an
 * exception.
 */
#include "telemetry/vehicle_message_repository_impl.h"

#include "core/map_transport_error.h"
#include "telemetry/failure_stream.h"

namespace kestrix {

namespace {

bool hasText(const StatusTextModel& text) { return !text.text.trimmed().isEmpty(); }

}  // namespace

VehicleMessageRepositoryImpl::VehicleMessageRepositoryImpl(DataSourceLookup dataSource, Clock& clock)
    : _dataSource(std::move(dataSource)), _clock(clock) {}

Result<Stream<VehicleMessage>> VehicleMessageRepositoryImpl::watch() {
    try {
        Stream<StatusTextModel> texts = _dataSource()->texts();
        Clock* clock = &_clock;
        // Captures the clock's address and a share of the counter, not this; the clock must
        // therefore outlive the stream.
        auto messages = texts.where(&hasText).map([clock, nextId = _nextId](const StatusTextModel& text) {
            return VehicleMessage{(*nextId)++, localTimeOf(clock->wallNow()),
                                  messageLevelFromSeverity(text.severity), text.text.trimmed(),
                                  text.systemId};
        });
        return withFailures(std::move(messages));
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

}  // namespace kestrix
