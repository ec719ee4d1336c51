/*
 * Serves links, telemetry, flight modes, commands and mission transfers by forwarding to the
 * session's bridges. Streams are the bridges' own events, mapped or filtered on the way; telemetry
 * is joined with RC values from a cache that a separate subscription fills. Uploads and clears
 * await a future holding the core's outcome, whereas a download sends a request and picks its
 * result out of the bridge's event stream by request id.
 */
#include "native/mavlink_ffi_data_source.h"

#include <QCoroFuture>
#include <optional>

#include "core/kestrix_exception.h"
#include "mission/mission_item_codec.h"
#include "native/argument_error.h"
#include "native/awaited_reply.h"
#include "native/mission_run_request.h"

namespace kestrix {

namespace {

// The outcome of a transfer the core ran on a worker thread, back on the event loop.
QCoro::Task<void> finishTransfer(QFuture<CoreCallOutcome> call) {
    // Suspends instead of blocking, so the event loop keeps running during the transfer; a failed
    // outcome surfaces at the caller's co_await.
    const CoreCallOutcome outcome = co_await call;
    outcome.check();
}

// The error of a download result whose status is not 0.
std::exception_ptr downloadFailure(std::int32_t status) {
    const QString failed = QStringLiteral("mission download failed");
    // Keeps the exception type a caller may want to catch; a status without a case becomes an
    // internal error that carries the number.
    switch (status) {
        case KestrixInvalidArgumentException::kStatus:
            return std::make_exception_ptr(KestrixInvalidArgumentException(failed));
        case KestrixNotConnectedException::kStatus:
            return std::make_exception_ptr(KestrixNotConnectedException(failed));
        case KestrixTimeoutException::kStatus:
            return std::make_exception_ptr(KestrixTimeoutException(QStringLiteral("mission download timed out")));
        case KestrixBusyException::kStatus:
            return std::make_exception_ptr(KestrixBusyException(failed));
        case KestrixInvalidStateException::kStatus:
            return std::make_exception_ptr(KestrixInvalidStateException(failed));
        default:
            return std::make_exception_ptr(KestrixInternalException(failed, status));
    }
}

// A vehicle the core knows no mode list for yet answers invalid state: report its mode anyway.
QList<FlightModeOption> listModesOrEmpty(FlightModeBridge& bridge, const VehicleId& vehicle) {
    try {
        return bridge.listModes(vehicle);
    } catch (const KestrixInvalidStateException&) {
        // An empty list keeps the report flowing; other exceptions from listModes pass through.
        return {};
    }
}

}  // namespace

MavlinkFfiDataSource::MavlinkFfiDataSource(std::shared_ptr<KestrixSession> session, Clock& clock)
    : _session(std::move(session)), _clock(&clock) {
    _session->enableMissionDownload();
    listenRcChannels();
}

void MavlinkFfiDataSource::listenRcChannels() {
    // Without the feature the cache stays empty and telemetry is still delivered, just without
    // channel values.
    if (!_session->supports(AbiFeature::rcChannels)) {
        return;
    }
    // Listens before the bridge is started so that the first records are not missed. The handler
    // holds the cache itself, not this object, and so does not depend on the data source's
    // lifetime.
    _rcSubscription = _session->rcChannelsBridge().events().listen(
        [cache = _rcChannels](const RcChannels& channels) { cache->update(channels); });
    _session->enableRcChannels();
}

LinkConfig MavlinkFfiDataSource::toNativeConfig(LinkKind kind, const QString& address, int port,
                                                int baudRate) {
    switch (kind) {
        case LinkKind::serial:
            return LinkConfig::serial(address, baudRate);
        case LinkKind::tcp:
            return LinkConfig::tcp(address, port);
        case LinkKind::udp:
            break;
    }
    // UDP returns here, outside the switch, so that every path through the function returns a
    // value.
    return LinkConfig::udp(address, port);
}

QCoro::Task<int> MavlinkFfiDataSource::connect(LinkKind kind, QString address, int port, int baudRate) {
    co_return _session->linkBridge().connect(toNativeConfig(kind, address, port, baudRate));
}

QCoro::Task<void> MavlinkFfiDataSource::disconnect(int linkId) {
    _session->linkBridge().disconnect(linkId);
    // Makes this a coroutine, so an exception from the bridge is stored in the task and reaches
    // the caller at co_await rather than at the call.
    co_return;
}

Stream<LinkStatus> MavlinkFfiDataSource::linkStatusStream() { return _session->linkBridge().events(); }

Stream<VehicleTelemetry> MavlinkFfiDataSource::telemetryStream() {
    return _session->telemetryBridge().events().map([cache = _rcChannels](const VehicleState& state) {
        // The cache is read as each state passes through, by link and system: a state of system 2
        // does not pick up the channels of system 1 on the same link.
        return VehicleTelemetry{state, cache->rawFor(state.vehicle.link, state.vehicle.system)};
    });
}

Stream<FlightModeReport> MavlinkFfiDataSource::flightModeStream() {
    // The bridge lives as long as the session whose events run this mapping.
    FlightModeBridge* bridge = &_session->flightModeBridge();
    // The modes are asked for again on each report, so a list the core learns later appears in the
    // next one.
    return bridge->events().map([bridge](const FlightModeInfo& info) {
        return FlightModeReport{info, listModesOrEmpty(*bridge, info.vehicle)};
    });
}

QCoro::Task<void> MavlinkFfiDataSource::setFlightMode(int linkId, FlightModeOption mode, int systemId) {
    _session->flightModeBridge().setMode(VehicleId{linkId, systemId, 0}, mode);
    co_return;
}

QCoro::Task<void> MavlinkFfiDataSource::sendMissionRun(MissionRunCommand command, int linkId, int systemId,
                                                       double latitude, double longitude, double altitude,
                                                       double speed) {
    const CommandRequest request =
        missionRunRequest(command, nextRequestId(), latitude, longitude, altitude, speed);
    _session->commandBridge().send(VehicleId{linkId, systemId, 0}, request);
    co_return;
}

Stream<CommandAck> MavlinkFfiDataSource::missionRunAckStream() {
    // Other commands share this acknowledgement stream; those with no matching mission-run command
    // are dropped.
    return _session->commandBridge().events().where(
        [](const CommandAck& ack) { return missionRunCommandFor(ack.command).has_value(); });
}

QCoro::Task<void> MavlinkFfiDataSource::uploadMission(bool isArduPilot, int linkId, MissionPlan plan, int systemId) {
    std::vector<MissionItem> items = missionPlanToItems(plan, isArduPilot);
    // Checked after the conversion because the item list is what gets sent. Throwing here uses up
    // no request id.
    if (items.empty()) {
        throw ArgumentError(QStringLiteral("plan"), QStringLiteral("must contain at least one item"));
    }
    co_await uploadItems(std::move(items), linkId, systemId);
}

QCoro::Task<void> MavlinkFfiDataSource::uploadReconMission(bool isArduPilot, int linkId, ReconMission recon,
                                                           int systemId) {
    std::vector<MissionItem> items = reconMissionToItems(recon, isArduPilot);
    co_await uploadItems(std::move(items), linkId, systemId);
}

QCoro::Task<void> MavlinkFfiDataSource::uploadItems(std::vector<MissionItem> items, int linkId, int systemId) {
    // An empty list is refused by the bridge.
    QFuture<CoreCallOutcome> call =
        _session->missionBridge().upload(VehicleId{linkId, systemId, 0}, items, nextRequestId());
    // The items stay in this coroutine's frame until the transfer has ended.
    co_await finishTransfer(std::move(call));
}

QCoro::Task<void> MavlinkFfiDataSource::clearVehicleMission(int linkId, int systemId) {
    QFuture<CoreCallOutcome> call = _session->missionBridge().clear(VehicleId{linkId, systemId, 0}, nextRequestId());
    co_await finishTransfer(std::move(call));
}

QCoro::Task<MissionPlan> MavlinkFfiDataSource::downloadMission(bool isArduPilot, int linkId, int systemId) {
    const std::uint64_t requestId = nextRequestId();
    auto reply = std::make_shared<AwaitedReply<MissionDownloadResult>>();
    MissionBridge& bridge = _session->missionBridge();
    // Subscribed before the request goes out, so a quick answer is not lost.
    Subscription results = bridge.events().listen(
        [reply, requestId](const MissionDownloadResult& result) {
            // Results of other downloads arrive on the same stream: with requests 4 and 5 pending,
            // the waiter for 4 ignores the result of 5. A stream error carries no id and fails
            // every download waiting at that moment.
            if (result.requestId == requestId) reply->complete(result);
        },
        [reply](std::exception_ptr error) { reply->fail(std::move(error)); });
    bridge.download(VehicleId{linkId, systemId, 0}, requestId);

    auto wait = AwaitedReply<MissionDownloadResult>::within(reply, *_clock, kDownloadWait);
    std::optional<MissionDownloadResult> result;
    std::exception_ptr error;
    try {
        result = co_await wait;
    } catch (...) {
        // Held back so that the subscription is cancelled on success and failure alike before
        // anything is thrown.
        error = std::current_exception();
    }
    results.cancel();
    if (error) std::rethrow_exception(error);
    // An empty result without an error means that kDownloadWait passed with no matching answer.
    if (!result) throw KestrixTimeoutException(QStringLiteral("mission download timed out"));
    // An answer did arrive but may report a failure; its items are converted only when the status
    // is 0.
    if (result->status != 0) std::rethrow_exception(downloadFailure(result->status));
    co_return missionItemsToPlan(result->items, isArduPilot);
}

}  // namespace kestrix
