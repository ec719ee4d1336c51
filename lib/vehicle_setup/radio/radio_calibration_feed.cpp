#include "vehicle_setup/radio/radio_calibration_feed.h"

#include "vehicle_setup/radio/rc_calibration_edits.h"

namespace kestrix {

RadioCalibrationFeed::RadioCalibrationFeed(int systemId, Stream<TelemetryState> telemetry,
                                           RadioCalibrationCubit& calibration, VehicleConfigBloc& setup)
    : _systemId(systemId),
      _calibration(calibration),
      _setup(setup),
      _wasRunning(calibration.state().isRunning()) {
    _telemetry = telemetry.listen([this](const TelemetryState& s) { onTelemetry(s); });
    _states = calibration.stream().listen([this](const RadioCalibrationState& s) { onCalibration(s); });
}

void RadioCalibrationFeed::onTelemetry(const TelemetryState& state) {
    const DroneStatus* entry = state.vehicles.find(_systemId);
    // A vehicle silent long enough to count as offline ends the run here; otherwise the page
    // would stay locked waiting for its sticks.
    if (entry && state.freshnessOf(_systemId) == VehicleFreshness::offline) {
        _calibration.vehicleLost();
    }
    if (!entry || (_lastEntry && *_lastEntry == *entry)) return;
    _lastEntry = *entry;
    _calibration.sample(entry->rc.channels, entry->timestamp);
}

void RadioCalibrationFeed::onCalibration(const RadioCalibrationState& state) {
    const bool running = state.isRunning();
    if (running == _wasRunning) return;
    _wasRunning = running;
    _setup.add(VehicleConfigCalibrationChanged{running});
    if (!state.result) return;
    // After the running flag is cleared, so the setup page takes them as pending changes.
    const VehicleConfigState& setup = _setup.state();
    for (const auto& [name, value] : radioCalibrationEdits(*state.result, setup.params, setup.target.autopilot)) {
        _setup.add(VehicleConfigParameterEdited{name, value});
    }
}

}  // namespace kestrix
