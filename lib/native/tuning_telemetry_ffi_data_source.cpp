#include "native/tuning_telemetry_ffi_data_source.h"

#include "native/map_present.h"

namespace kestrix {

TuningTelemetryFfiDataSource::TuningTelemetryFfiDataSource(std::shared_ptr<KestrixSession> session)
    : _session(std::move(session)) {
    _states.setOnListen([this] { open(); });
    _states.setOnCancel([this] { close(); });
}

TuningTelemetryFfiDataSource::~TuningTelemetryFfiDataSource() { _bridgeSubscription.reset(); }

Stream<ControllerStateModel> TuningTelemetryFfiDataSource::states() { return _states.stream(); }

void TuningTelemetryFfiDataSource::open() {
    // An older core or a failed registration reaches the listeners as an error; the stream
    // stays open so a later listener can try again.
    try {
        _session->enableControlState();
        _bridgeSubscription = _session->controlStateBridge().events().listen(
            [this](const ControlState& state) { _states.add(ControllerStateModel::fromNative(state)); },
            [this](std::exception_ptr error) { _states.addError(std::move(error)); });
    } catch (...) {
        _states.addError(std::current_exception());
    }
}

void TuningTelemetryFfiDataSource::close() {
    if (_bridgeSubscription) {
        _bridgeSubscription->cancel();
        _bridgeSubscription.reset();
    }
    // Shutdown closes the bridges itself; a listener that came back meanwhile keeps the feed.
    if (_session->isClosing() || _states.hasListener()) {
        return;
    }
    _session->disableControlState();
}

void TuningTelemetryFfiDataSource::selectStream(int linkId, ControllerStream stream, int systemId) {
    _session->controlStateBridge().requestStream(VehicleId{linkId, systemId, 0}, toControlStream(stream));
}

void TuningTelemetryFfiDataSource::requestAutotune(int linkId, int systemId) {
    _session->commandBridge().requestAutotune(VehicleId{linkId, systemId, 0}, ++_autotuneCounter);
}

Stream<AutotuneAckModel> TuningTelemetryFfiDataSource::autotuneAcks() {
    return mapPresent(_session->commandBridge().events(), &AutotuneAckModel::fromNative);
}

}  // namespace kestrix
