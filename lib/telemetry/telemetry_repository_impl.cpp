/*
 * Turns the native data source's streams and sends into Results that carry a Failure instead of
 * throwing. The watch methods map native records to the table's own types and pass them through
 * withFailures; telemetry first goes through a queue keyed by link and system id. The two commands
 * hand a shared data source to free coroutines, which catch what the awaited send throws.
 * Telemetry subscriptions share one counter, from which an older queue's log callback learns that
 * a newer subscription exists.
 */
#include "telemetry/telemetry_repository_impl.h"

#include <QLoggingCategory>
#include <exception>
#include <optional>
#include <utility>

#include "core/bounded_stream_queue.h"
#include "core/map_transport_error.h"
#include "telemetry/drone_status_model.h"
#include "telemetry/failure_stream.h"

namespace kestrix {

Q_LOGGING_CATEGORY(lcTelemetryQueue, "telemetry.queue")

namespace {

using TelemetryKey = std::pair<int, int>;  // (link id, system id)
using TelemetryQueue = BoundedStreamQueue<DroneStatus, TelemetryKey>;

// Logs drops and superseded errors of one subscription's queue, each count once, and only while
// this is the newest subscription.
class QueueDepthLog {
  public:
    // Taking the next number silences the callbacks with lower ones. _counter must stay declared
    // before _number, because the number is read through the member after the parameter was moved
    // from.
    QueueDepthLog(std::shared_ptr<int> counter, TelemetryRepositoryImpl::LogFunction log)
        : _counter(std::move(counter)), _number(++*_counter), _log(std::move(log)) {}

    void operator()(const StreamQueueDepth& depth) {
        if (*_counter != _number) return;
        // Compared with the last logged count, so an unchanged one writes nothing: dropped counts
        // of 1, 1, 3 give two lines, for 1 and for 3.
        if (depth.dropped > _loggedDropped) {
            _loggedDropped = depth.dropped;
            _log(QStringLiteral("telemetry queue at %1/%2, dropped %3 (high water %4)")
                     .arg(depth.pending)
                     .arg(depth.capacity)
                     .arg(depth.dropped)
                     .arg(depth.highWater));
        }
        if (depth.supersededErrors > _loggedSuperseded) {
            _loggedSuperseded = depth.supersededErrors;
            _log(QStringLiteral("telemetry queue superseded %1 pending error(s) at %2/%3")
                     .arg(depth.supersededErrors)
                     .arg(depth.pending)
                     .arg(depth.capacity));
        }
    }

  private:
    std::shared_ptr<int> _counter;
    int _number;
    TelemetryRepositoryImpl::LogFunction _log;
    int _loggedDropped = 0;
    int _loggedSuperseded = 0;
};

bool hasValue(const std::optional<MissionRunAck>& ack) { return ack.has_value(); }
MissionRunAck valueOf(const std::optional<MissionRunAck>& ack) { return *ack; }

// The coroutines keep their own reference to the data source, so a send still running when the
// repository goes away finishes safely.

QCoro::Task<Result<void>> sendRun(std::shared_ptr<MavlinkDataSource> source, MissionRunCommand command,
                                  int linkId, int systemId, double latitude, double longitude,
                                  double altitude, double speed) {
    std::exception_ptr error;
    try {
        co_await source->sendMissionRun(command, linkId, systemId, latitude, longitude, altitude, speed);
    } catch (...) {
        // The exception is kept and mapped after the handler, so a throwing send completes the
        // task with a failed Result.
        error = std::current_exception();
    }
    if (error) co_return fail(mapTransportError(error));
    co_return Result<void>{};
}

QCoro::Task<Result<void>> sendFlightMode(std::shared_ptr<MavlinkDataSource> source, int linkId,
                                         FlightModeOption option, int systemId) {
    std::exception_ptr error;
    try {
        co_await source->setFlightMode(linkId, std::move(option), systemId);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) co_return fail(mapTransportError(error));
    co_return Result<void>{};
}

}  // namespace

TelemetryRepositoryImpl::TelemetryRepositoryImpl(std::shared_ptr<MavlinkDataSource> dataSource, Clock& clock,
                                                 LogFunction log)
    : _dataSource(std::move(dataSource)), _clock(clock), _log(std::move(log)) {
    // Calling an empty std::function throws, so the default is set once here and the depth
    // callbacks need no check.
    if (!_log) _log = [](const QString& line) { qCWarning(lcTelemetryQueue).noquote() << line; };
}

Result<Stream<DroneStatus>> TelemetryRepositoryImpl::watchTelemetry() {
    try {
        QueueDepthLog depthLog(_subscriptionCounter, _log);
        Stream<DroneStatus> statuses = _dataSource->telemetryStream().map(&droneStatusFromNative);
        auto queue = std::make_shared<TelemetryQueue>(
            std::move(statuses),
            [](const DroneStatus& s) {
                return TelemetryKey{s.linkId, s.systemId};
            },
            std::move(depthLog), kTelemetryQueueCapacity, _clock);
        // Taken in a statement of its own: the evaluation order of call arguments is unspecified,
        // so inside the call below the queue could already be moved from. Passing the queue along
        // hands over this method's only reference to it.
        Stream<DroneStatus> output = queue->stream();
        return withFailures(std::move(output), std::move(queue));
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

Result<Stream<FlightModeUpdate>> TelemetryRepositoryImpl::watchFlightMode() {
    try {
        return withFailures(_dataSource->flightModeStream().map(&flightModeUpdateFromNative));
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

Result<Stream<MissionRunAck>> TelemetryRepositoryImpl::watchMissionRunAcks() {
    try {
        // The order matters: a native record that maps to no acknowledgement is an empty optional,
        // and valueOf dereferences without a check, so hasValue must filter first.
        return withFailures(
            _dataSource->missionRunAckStream().map(&missionRunAckFromNative).where(&hasValue).map(&valueOf));
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

// Altitude comes before latitude and longitude here but after them in sendRun. All are doubles, so
// the compiler would not notice a swap. This is no coroutine itself: it returns sendRun's task,
// which holds copies of the arguments and no reference to this repository.
QCoro::Task<Result<void>> TelemetryRepositoryImpl::sendMissionRun(MissionRunCommand command, int linkId,
                                                                  int systemId, double altitude,
                                                                  double latitude, double longitude,
                                                                  double speed) {
    return sendRun(_dataSource, command, linkId, systemId, latitude, longitude, altitude, speed);
}

QCoro::Task<Result<void>> TelemetryRepositoryImpl::setFlightMode(int linkId, FlightModeChoice mode,
                                                                 int systemId) {
    FlightModeOption option{static_cast<std::uint32_t>(mode.customMode), std::move(mode.name)};
    return sendFlightMode(_dataSource, linkId, std::move(option), systemId);
}

}  // namespace kestrix
