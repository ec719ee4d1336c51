#include "native/mavlink_ffi_data_source.h"

#include "core/kestrix_exception.h"
#include "native/mission_run_request.h"

namespace kestrix {

namespace {

// A vehicle the core knows no mode list for yet answers invalid state: report its mode anyway.
QList<FlightModeOption> listModesOrEmpty(FlightModeBridge& bridge, const VehicleId& vehicle) {
    try {
        return bridge.listModes(vehicle);
    } catch (const KestrixInvalidStateException&) {
        return {};
    }
}

}  // namespace

MavlinkFfiDataSource::MavlinkFfiDataSource(std::shared_ptr<KestrixSession> session)
    : _session(std::move(session)) {
    _session->enableMissionDownload();
    listenRcChannels();
}

void MavlinkFfiDataSource::listenRcChannels() {
    if (!_session->supports(AbiFeature::rcChannels)) {
        return;
    }
    _rcSubscription = _session->rcChannelsBridge().events().listen(
        [cache = _rcChannels](const RcChannels& channels) { cache->update(channels); });
    _session->enableRcChannels();
}

LinkConfig MavlinkFfiDataSource::toNativeConfig(LinkKind kind, const QString& address, int port,
                                                int baudRate) {
    switch (kind) {
        case LinkKind::Serial:
            return LinkConfig::serial(address, baudRate);
        case LinkKind::Tcp:
            return LinkConfig::tcp(address, port);
        case LinkKind::Udp:
            break;
    }
    return LinkConfig::udp(address, port);
}

QCoro::Task<int> MavlinkFfiDataSource::connect(LinkKind kind, QString address, int port, int baudRate) {
    co_return _session->linkBridge().connect(toNativeConfig(kind, address, port, baudRate));
}

QCoro::Task<void> MavlinkFfiDataSource::disconnect(int linkId) {
    _session->linkBridge().disconnect(linkId);
    co_return;
}

Stream<LinkStatus> MavlinkFfiDataSource::linkStatusStream() { return _session->linkBridge().events(); }

Stream<VehicleTelemetry> MavlinkFfiDataSource::telemetryStream() {
    return _session->telemetryBridge().events().map([cache = _rcChannels](const VehicleState& state) {
        return VehicleTelemetry{state, cache->rawFor(state.vehicle.link, state.vehicle.system)};
    });
}

Stream<FlightModeReport> MavlinkFfiDataSource::flightModeStream() {
    // The bridge lives as long as the session whose events run this mapping.
    FlightModeBridge* bridge = &_session->flightModeBridge();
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
    return _session->commandBridge().events().where(
        [](const CommandAck& ack) { return missionRunCommandFor(ack.command).has_value(); });
}

}  // namespace kestrix
