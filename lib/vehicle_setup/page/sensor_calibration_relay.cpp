/*
 * Passes changes in the sensor calibration on to the setup holder, with a refresh request when
 * parameters may have changed.
 */
#include "vehicle_setup/page/sensor_calibration_relay.h"

#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

SensorCalibrationRelay::SensorCalibrationRelay(SensorCalibrationBloc& sensors, VehicleConfigBloc& setup)
    : _setup(setup), _active(sensors.state().isRunning()), _reset(sensors.state().factoryReset) {
    _states = sensors.stream().listen([this](const SensorCalibrationState& state) { onState(state); });
}

void SensorCalibrationRelay::onState(const SensorCalibrationState& state) {
    const bool active = state.isRunning();
    // Progress updates within a run change neither value and stop here, so a refresh is not
    // requested again for each of them.
    if (active == _active && state.factoryReset == _reset) return;
    _active = active;
    _reset = state.factoryReset;
    // The flag goes out before any refresh request, so the holder receives the end of the run
    // first.
    _setup.add(VehicleConfigCalibrationChanged{active});
    // The current phase decides, so a reset finishing after a succeeded calibration refreshes too.
    const bool succeeded = state.progress && state.progress->phase == CalibrationPhase::succeeded;
    if (succeeded || state.factoryReset == FactoryResetStatus::done) _setup.add(VehicleConfigRefreshRequested{});
}

}  // namespace kestrix
