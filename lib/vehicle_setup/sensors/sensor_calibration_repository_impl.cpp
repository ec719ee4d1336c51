/*
 * Turns calls on the native calibration source into results: what a call throws is caught and
 * mapped to a failure. Each operation asks the provider for the source inside a try block, which
 * brings a failing provider under the same rule. The two watches only filter and convert streams,
 * while start, proceed and cancel pass straight through. The factory reset is the one that waits:
 * it listens for acknowledgements first, then sends, then matches answers by request id until a
 * final one or the time limit.
 */
#include "vehicle_setup/sensors/sensor_calibration_repository_impl.h"

#include <exception>
#include <optional>
#include <vector>

#include "core/map_transport_error.h"
#include "native/awaited_reply.h"

namespace kestrix {

namespace {

// Acknowledgements that arrive before the request id is known are held until it is.
struct ResetAckMatcher {
    std::optional<std::uint64_t> requestId;
    std::vector<FactoryResetAckModel> early;
};

// An in-progress answer is not the outcome: the final one follows it.
bool isFinalAnswer(const FactoryResetAckModel& ack) { return ack.result != QStringLiteral("inProgress"); }

}  // namespace

// The clock is kept by reference and must outlive this object. Nothing is fetched yet, and an
// empty `texts` is allowed.
SensorCalibrationRepositoryImpl::SensorCalibrationRepositoryImpl(DataSourceProvider provider,
                                                                 Clock::Duration resetWait, Clock& clock,
                                                                 TextSourceProvider texts)
    : _provider(std::move(provider)), _texts(std::move(texts)), _resetWait(resetWait), _clock(clock) {}

Result<Stream<CalibrationMessage>> SensorCalibrationRepositoryImpl::watchVehicleTexts(const VehicleTarget& target) {
    // Calling an empty std::function would throw, so without a text provider the base class
    // answers with its unsupported failure.
    if (!_texts) return SensorCalibrationRepository::watchVehicleTexts(target);
    try {
        // Status texts carry the system id only.
        const int systemId = target.systemId;
        return _texts()
            ->texts()
            .where([systemId](const StatusTextModel& m) { return m.systemId == systemId; })
            .map([](const StatusTextModel& m) { return CalibrationMessage{m.text, m.severity}; });
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

Result<Stream<CalibrationProgress>> SensorCalibrationRepositoryImpl::watch(const VehicleTarget& target) {
    try {
        // The filter runs after this call has returned, so it captures copies of the ids instead
        // of a reference to `target`.
        const int linkId = target.linkId;
        const int systemId = target.systemId;
        return _provider()
            ->updates()
            .where([linkId, systemId](const CalibrationProgressModel& m) {
                return m.linkId == linkId && m.systemId == systemId;
            })
            .map([](const CalibrationProgressModel& m) { return m.progress; });
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

Result<std::uint64_t> SensorCalibrationRepositoryImpl::start(const VehicleTarget& target, CalibrationType type) {
    try {
        return _provider()->start(target.linkId, target.systemId, type);
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

Result<void> SensorCalibrationRepositoryImpl::proceed(const VehicleTarget& target) {
    try {
        // Success means only that the call returned without throwing; what the calibration then
        // does arrives through watch().
        _provider()->proceed(target.linkId, target.systemId);
        return {};
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

Result<void> SensorCalibrationRepositoryImpl::cancel(const VehicleTarget& target) {
    try {
        _provider()->cancel(target.linkId, target.systemId);
        return {};
    } catch (...) {
        return fail(mapTransportError(std::current_exception()));
    }
}

QCoro::Task<Result<void>> SensorCalibrationRepositoryImpl::factoryReset(VehicleTarget target) {
    std::shared_ptr<SensorCalibrationDataSource> source;
    try {
        source = _provider();
    } catch (...) {
        co_return fail(mapTransportError(std::current_exception()));
    }
    auto reply = std::make_shared<AwaitedReply<FactoryResetAckModel>>();
    auto matcher = std::make_shared<ResetAckMatcher>();
    std::optional<FactoryResetAckModel> ack;
    std::exception_ptr error;
    // Listening starts before the send, so an answer that comes in while sendFactoryReset() is
    // still running is not lost.
    Subscription acks = source->factoryResetAcks().listen(
        [reply, matcher](const FactoryResetAckModel& received) {
            if (!matcher->requestId) {
                matcher->early.push_back(received);
            } else if (received.requestId == *matcher->requestId && isFinalAnswer(received)) {
                reply->complete(received);
            }
        },
        [reply](std::exception_ptr e) { reply->fail(std::move(e)); });
    try {
        matcher->requestId = source->sendFactoryReset(target.linkId, target.systemId);
        // Replays what the listener held back. If the send returns 7 and the held answers are 6
        // final, 7 in progress and 7 final, only the last one completes the reply.
        for (const auto& early : matcher->early) {
            if (early.requestId == *matcher->requestId && isFinalAnswer(early)) {
                reply->complete(early);
                break;
            }
        }
        matcher->early.clear();
        auto wait = AwaitedReply<FactoryResetAckModel>::within(reply, _clock, _resetWait);
        ack = co_await wait;
    } catch (...) {
        // Kept rather than returned here, so that the subscription is cancelled on the failing
        // path as well.
        error = std::current_exception();
    }
    acks.cancel();
    if (error) co_return fail(mapTransportError(error));
    // No error and no answer means the wait ran out.
    if (!ack) co_return fail(Failure::timeout(QStringLiteral("no answer to the factory reset")));
    if (!ack->accepted) {
        co_return fail(Failure::commandRejected(QStringLiteral("factory reset ") + ack->result, ack->result,
                                                ack->systemId, 0));
    }
    co_return Result<void>{};
}

}  // namespace kestrix
