/*
 * Drives one RC calibration run at a time and mirrors it into the emitted state. start creates the
 * calibrator, sample and next push it forward, and publish copies its step, message and result
 * into the state. Done and failed stay visible until cancel clears them or a new start replaces
 * the run. The transmitter layout shares that state, is saved on each accepted change and is
 * locked while a run is active.
 */
#include "vehicle_setup/radio/radio_calibration_cubit.h"

namespace kestrix {

RadioCalibrationCubit::RadioCalibrationCubit(std::shared_ptr<VehicleMaintenanceRepository> maintenance,
                                             std::shared_ptr<RadioDisplaySettingsRepository> settings,
                                             VehicleTarget target)
    : Cubit(RadioCalibrationState{}),
      _maintenance(std::move(maintenance)),
      _settings(std::move(settings)),
      _target(std::move(target)) {}

QCoro::Task<void> RadioCalibrationCubit::load() {
    // Snapshot to compare with after the wait; a difference means the operator has changed the
    // layout meanwhile.
    const RadioCalibrationState before = state();
    auto out = emitter();
    auto settings = _settings;
    Result<RadioDisplaySettings> loaded = co_await settings->load();
    // The cubit may close while the read is pending, so isDone is checked before the state is
    // touched. A failed read keeps the current layout.
    if (out.isDone() || !loaded) co_return;
    const RadioCalibrationState& now = out.state();
    // A choice the operator made while loading wins.
    if (now.isRunning() || now.stickMode != before.stickMode || now.centeredThrottle != before.centeredThrottle) {
        co_return;
    }
    auto next = now;
    next.stickMode = loaded->stickMode;
    next.centeredThrottle = loaded->centeredThrottle;
    out(std::move(next));
}

void RadioCalibrationCubit::setStickMode(int mode) {
    if (state().isRunning() || (mode != 1 && mode != 2)) return;
    auto next = state();
    next.stickMode = mode;
    // Emit before saving, because save takes its values from state().
    emitState(std::move(next));
    save();
}

void RadioCalibrationCubit::setCenteredThrottle(bool value) {
    // The calibrator receives this flag once, in start; a change during a run would make the
    // prompts disagree with it.
    if (state().isRunning()) return;
    auto next = state();
    next.centeredThrottle = value;
    emitState(std::move(next));
    save();
}

void RadioCalibrationCubit::save() {
    // Values go in as parameters, which the coroutine copies into its frame; captures would die
    // with the temporary lambda at the first suspension.
    [](std::shared_ptr<RadioDisplaySettingsRepository> repository, RadioDisplaySettings s) -> QCoro::Task<void> {
        co_await repository->save(s);
    }(_settings, {state().stickMode, state().centeredThrottle});
}

void RadioCalibrationCubit::start(const RcSample& values) {
    if (state().isRunning()) return;
    _run = std::make_unique<RcCalibrator>(state().centeredThrottle);
    _run->sample(values, 0);
    // Announced before publish, since publish sends the matching end if the run is already over.
    tellVehicle(true);
    publish();
}

void RadioCalibrationCubit::sample(const RcSample& values, std::int64_t timeUs) {
    if (!_run || !state().isRunning()) return;
    // Read before sampling, because the calibrator changes in place and the comparison below needs
    // the old values.
    const RcCalStep step = _run->step();
    const bool canProceed = _run->canProceed();
    const auto detected = _run->detected().size();
    _run->sample(values, timeUs);
    // Live values are not state: publish only what the panel shows.
    if (step == _run->step() && canProceed == _run->canProceed() && detected == _run->detected().size()) return;
    publish();
}

void RadioCalibrationCubit::next() {
    if (!_run || !state().isRunning()) return;
    _run->next();
    publish();
}

void RadioCalibrationCubit::vehicleLost() {
    if (!_run || !state().isRunning()) return;
    // The run object stays, so publish can still read its final step and message.
    _run->stop(QStringLiteral("載具已離線，校正已停止"));
    publish();
}

void RadioCalibrationCubit::cancel() {
    _run.reset();
    tellVehicle(false);
    // A fresh state drops the step, detections, message and result; only the layout is carried
    // over.
    RadioCalibrationState fresh;
    fresh.stickMode = state().stickMode;
    fresh.centeredThrottle = state().centeredThrottle;
    emitState(std::move(fresh));
}

void RadioCalibrationCubit::close() {
    tellVehicle(false);
    Cubit::close();
}

// Requires a run: _run is dereferenced unchecked, so callers create or test it first.
void RadioCalibrationCubit::publish() {
    const RcCalStep step = _run->step();
    if (step == RcCalStep::done || step == RcCalStep::failed) tellVehicle(false);
    auto next = state();
    next.step = step;
    next.detected = _run->detected();
    next.canProceed = _run->canProceed();
    next.message = _run->message();
    next.result = step == RcCalStep::done ? _run->result() : std::nullopt;
    emitState(std::move(next));
}

// One start per run and one end after it, whichever of finishing, Cancel, OK or closing comes
// first. The vehicle's answer changes nothing locally.
void RadioCalibrationCubit::tellVehicle(bool on) {
    // After a finished run has sent its end, a later cancel or close stops here and sends nothing
    // more.
    if (!on && !_started) return;
    _started = on;
    [](std::shared_ptr<VehicleMaintenanceRepository> repository, VehicleTarget target,
       bool flag) -> QCoro::Task<void> { co_await repository->setRcCalibrating(target, flag); }(_maintenance, _target,
                                                                                                 on);
}

}  // namespace kestrix
