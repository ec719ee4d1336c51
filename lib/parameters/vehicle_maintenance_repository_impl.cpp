/*
 * Sends one maintenance command to a vehicle and turns its acknowledgement, a refusal, silence or
 * a thrown error into a Result. The public methods choose the command and pass it to send, which
 * fetches a data source and hands it to sendAndAwait, where the listening, sending and waiting
 * happen. That coroutine holds its own reference to the source and reads nothing from the
 * repository, but it uses the clock through a pointer, so the clock must outlive the wait.
 */
#include "parameters/vehicle_maintenance_repository_impl.h"

#include <exception>
#include <optional>
#include <vector>

#include "core/map_transport_error.h"
#include "native/awaited_reply.h"

namespace kestrix {

namespace {

// Acknowledgements that may arrive before the request id is known are held until it is.
struct AckMatcher {
    // Empty until send has returned; this tells the listener whether to hold an acknowledgement or
    // to compare it.
    std::optional<std::uint64_t> requestId;
    std::vector<MaintenanceAck> early;
};

QCoro::Task<Result<void>> sendAndAwait(std::shared_ptr<VehicleMaintenanceDataSource> source, int linkId,
                                       int systemId, MaintenanceCommand command, Clock::Duration ackWait,
                                       Clock* clock) {
    auto reply = std::make_shared<AwaitedReply<MaintenanceAck>>();
    auto matcher = std::make_shared<AckMatcher>();
    const QString name = QString::fromLatin1(maintenanceCommandName(command));
    std::optional<MaintenanceAck> ack;
    std::exception_ptr error;
    // Listening starts before sending, so an acknowledgement delivered while send is still running
    // is not lost.
    Subscription acks = source->acks().listen(
        [reply, matcher](const MaintenanceAck& received) {
            if (!matcher->requestId) {
                matcher->early.push_back(received);
            } else if (received.requestId == *matcher->requestId) {
                reply->complete(received);
            }
        },
        [reply](std::exception_ptr e) { reply->fail(std::move(e)); });
    try {
        matcher->requestId = source->send(command, linkId, systemId);
        // Goes through what arrived before the id was known: with id 7 returned and 6 and 7 held,
        // 6 belongs to another command and is skipped, and 7 completes the reply before the wait
        // begins.
        for (const MaintenanceAck& early : matcher->early) {
            if (early.requestId == *matcher->requestId) {
                reply->complete(early);
                break;
            }
        }
        matcher->early.clear();
        auto wait = AwaitedReply<MaintenanceAck>::within(reply, *clock, ackWait);
        ack = co_await wait;
    } catch (...) {
        // Stored rather than returned from here, so the subscription is cancelled on the failing
        // path as well.
        error = std::current_exception();
    }
    acks.cancel();
    if (error) co_return fail(mapTransportError(error));
    // No error and no acknowledgement means that ackWait ran out.
    if (!ack) co_return fail(Failure::timeout(QStringLiteral("no answer to ") + name));
    if (!ack->success) {
        co_return fail(
            Failure::commandRejected(name + QLatin1Char(' ') + ack->result, ack->result, systemId, 0));
    }
    co_return Result<void>{};
}

}  // namespace

VehicleMaintenanceRepositoryImpl::VehicleMaintenanceRepositoryImpl(DataSourceProvider provider,
                                                                   Clock::Duration ackWait, Clock& clock)
    : _provider(std::move(provider)), _ackWait(ackWait), _clock(clock) {}

QCoro::Task<Result<void>> VehicleMaintenanceRepositoryImpl::reboot(VehicleTarget target) {
    return send(target, MaintenanceCommand::reboot);
}

QCoro::Task<Result<void>> VehicleMaintenanceRepositoryImpl::resetParametersToDefaults(VehicleTarget target) {
    return send(target, MaintenanceCommand::resetParameters);
}

QCoro::Task<Result<void>> VehicleMaintenanceRepositoryImpl::setRcCalibrating(VehicleTarget target, bool on) {
    // An unknown autopilot also takes this way out, so success here does not prove that a vehicle
    // received anything.
    if (target.autopilot != AutopilotKind::arduPilot) {
        co_return Result<void>{};
    }
    co_return co_await send(
        target, on ? MaintenanceCommand::rcCalibrationStart : MaintenanceCommand::rcCalibrationEnd);
}

QCoro::Task<Result<void>> VehicleMaintenanceRepositoryImpl::send(VehicleTarget target,
                                                                 MaintenanceCommand command) {
    std::shared_ptr<VehicleMaintenanceDataSource> source;
    // The provider may throw; catching it here keeps that error inside the Result.
    try {
        source = _provider();
    } catch (...) {
        co_return fail(mapTransportError(std::current_exception()));
    }
    co_return co_await sendAndAwait(std::move(source), target.linkId, target.systemId, command, _ackWait,
                                    &_clock);
}

}  // namespace kestrix
