/*
 * Merges the running flags of two calibration sources into one lock and signals when the combined
 * result changes.
 */
#include "vehicle_setup/page/calibration_lock.h"

#include "vehicle_setup/radio/radio_calibration_cubit.h"
#include "vehicle_setup/sensors/sensor_calibration_bloc.h"

namespace kestrix {

CalibrationLock::CalibrationLock(QObject* parent) : QObject(parent) {}

void CalibrationLock::watch(SensorCalibrationBloc& sensors) {
    // Takes the current flag first, so a run already under way locks at once.
    setRunning(Source::sensors, sensors.state().isRunning());
    _sensorStates = sensors.stream().listen(
        [this](const SensorCalibrationState& state) { setRunning(Source::sensors, state.isRunning()); });
}

void CalibrationLock::watch(RadioCalibrationCubit& radio) {
    setRunning(Source::radio, radio.state().isRunning());
    _radioStates = radio.stream().listen(
        [this](const RadioCalibrationState& state) { setRunning(Source::radio, state.isRunning()); });
}

void CalibrationLock::setRunning(Source source, bool running) {
    // Compares the combined lock before and after: if a radio step starts while a sensor run holds
    // the lock, no signal goes out.
    const bool was = locked();
    (source == Source::sensors ? _sensors : _radio) = running;
    if (locked() != was) emit lockedChanged(locked());
}

}  // namespace kestrix
