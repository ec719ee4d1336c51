/*
 * Runs parameter downloads, single writes and identity queries against one shared data source and
 * turns errors thrown on the way into Failures. Each public method first calls dataSource, which
 * fetches the source on first use, and passes it on to parameterDownload or to one of the two
 * coroutines. When those need an answer from the vehicle, they listen first, then send, wait a
 * limited time, cancel the subscription and only then build the Result. The clock is held by
 * reference and must outlive the operations that use it.
 */
#include "parameters/vehicle_parameter_repository_impl.h"

#include <exception>
#include <optional>
#include <stdexcept>

#include "core/map_transport_error.h"
#include "native/awaited_reply.h"
#include "parameters/parameter_download.h"

namespace kestrix {

namespace {

// The coroutines below hold their own reference to the data source, so an operation still
// running when the repository goes away finishes safely.

QCoro::Task<Result<double>> writeAndConfirm(std::shared_ptr<VehicleParameterDataSource> source, QString name,
                                            int linkId, int systemId, ParameterType type, double value,
                                            Clock* clock) {
    auto reply = std::make_shared<AwaitedReply<ParamWriteModel>>();
    // Listening before the write is sent, so an immediate answer is not missed.
    Subscription results = source->paramWrites().listen(
        [reply, name, linkId, systemId](const ParamWriteModel& result) {
            // The stream carries the results of every vehicle and no request id, so link, system
            // and name together decide whether a result answers this write.
            if (result.linkId == linkId && result.systemId == systemId && result.name == name) {
                reply->complete(result);
            }
        },
        [reply](std::exception_ptr error) { reply->fail(std::move(error)); },
        [reply, name] {
            // A stream that has ended cannot bring the answer any more, so the wait fails now
            // instead of lasting the full 15 seconds.
            reply->fail(std::make_exception_ptr(
                std::runtime_error(("write results ended before an answer for " + name).toStdString())));
        });
    std::optional<ParamWriteModel> result;
    std::exception_ptr error;
    try {
        source->writeParam(name, linkId, systemId, type, value);
        auto wait =
            AwaitedReply<ParamWriteModel>::within(reply, *clock, VehicleParameterRepositoryImpl::kWriteWait);
        result = co_await wait;
    } catch (...) {
        error = std::current_exception();
    }
    // Reached after success, timeout and error alike, since the catch above only stores the
    // exception.
    results.cancel();
    if (error) co_return fail(mapTransportError(error));
    if (!result) co_return fail(Failure::timeout(QStringLiteral("no write result for ") + name));
    // An answer with ok unset also becomes a timeout failure; only the message tells it from the
    // case where no answer came.
    if (!result->ok) {
        co_return fail(
            Failure::timeout(QStringLiteral("PARAM_SET ") + name + QStringLiteral(" was not confirmed")));
    }
    // Taken from the result, not from the argument: a write of 3.7 answered with 4 returns 4.
    co_return result->value;
}

// Answers from what the core already knows when that includes a firmware version, without
// listening, asking or waiting. Otherwise it asks the vehicle and prefers the answer, falling back
// to the identity read at the start.
QCoro::Task<Result<VehicleIdentity>> readOrAskIdentity(std::shared_ptr<VehicleParameterDataSource> source,
                                                       int linkId, int systemId, Clock* clock) {
    std::optional<VehicleIdentity> known;
    std::optional<VehicleIdentityModel> answer;
    std::exception_ptr error;
    auto reply = std::make_shared<AwaitedReply<VehicleIdentityModel>>();
    // Declared outside the try block so that the cancel after it can reach the subscription; it
    // stays empty when the version is already known.
    Subscription identities;
    try {
        known = source->readIdentity(linkId, systemId).identity;
        if (!known->firmwareVersion) {
            identities = source->identities().listen(
                [reply, linkId, systemId](const VehicleIdentityModel& model) {
                    // A record of this vehicle that still lacks a version does not end the wait,
                    // because the version is what was asked for.
                    if (model.linkId == linkId && model.identity.systemId == systemId &&
                        model.identity.firmwareVersion) {
                        reply->complete(model);
                    }
                },
                [reply](std::exception_ptr e) { reply->fail(std::move(e)); });
            source->requestIdentity(linkId, systemId);
            auto wait = AwaitedReply<VehicleIdentityModel>::within(
                reply, *clock, VehicleParameterRepositoryImpl::kIdentityWait);
            answer = co_await wait;
        }
    } catch (...) {
        error = std::current_exception();
    }
    identities.cancel();
    // Has to come before known is read: if readIdentity threw, known is empty.
    if (error) co_return fail(mapTransportError(error));
    // Without an answer in time the identity counts as known without its version.
    if (answer) co_return VehicleIdentity(answer->identity);
    co_return VehicleIdentity(*known);
}

}  // namespace

// Only stores its arguments; the provider is first called when an operation needs the source, so a
// failing provider shows up there and not here.
VehicleParameterRepositoryImpl::VehicleParameterRepositoryImpl(DataSourceProvider provider,
                                                               Clock::Duration snapshotInterval,
                                                               Clock::Duration idleLimit, Clock& clock)
    : _provider(std::move(provider)),
      _snapshotInterval(snapshotInterval),
      _idleLimit(idleLimit),
      _clock(clock) {}

Result<std::shared_ptr<VehicleParameterDataSource>> VehicleParameterRepositoryImpl::dataSource() {
    if (!_dataSource) {
        try {
            _dataSource = _provider();
        } catch (...) {
            return fail(mapTransportError(std::current_exception()));
        }
    }
    return _dataSource;
}

Result<Stream<ParameterSet>> VehicleParameterRepositoryImpl::syncParameters(int linkId, int systemId) {
    auto source = dataSource();
    if (!source) return fail(source.error());
    return parameterDownload(*source, linkId, systemId,
                             ParameterDownloadTiming{_snapshotInterval, _idleLimit}, _clock);
}

QCoro::Task<Result<double>> VehicleParameterRepositoryImpl::writeParameter(QString name, int linkId,
                                                                           int systemId, ParameterType type,
                                                                           double value) {
    auto source = dataSource();
    if (!source) co_return fail(source.error());
    co_return co_await writeAndConfirm(*source, std::move(name), linkId, systemId, type, value, &_clock);
}

QCoro::Task<Result<VehicleIdentity>> VehicleParameterRepositoryImpl::getIdentity(int linkId, int systemId) {
    auto source = dataSource();
    if (!source) co_return fail(source.error());
    co_return co_await readOrAskIdentity(*source, linkId, systemId, &_clock);
}

}  // namespace kestrix
