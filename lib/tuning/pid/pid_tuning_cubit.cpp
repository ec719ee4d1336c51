/*
 * Holds one tuning screen's state and feeds its chart. start subscribes to the controller records,
 * onRecord filters them by controller and axis into a sample window, and a snapshot of that window
 * goes out with the next state. Each change copies the state, edits the copy and emits it. A new
 * controller or axis empties the chart, because the samples collected so far belong to another
 * curve.
 */
#include "tuning/pid/pid_tuning_cubit.h"

#include "tuning/chart/tuning_chart_point.h"

namespace kestrix {

PidTuningCubit::PidTuningCubit(std::shared_ptr<TuningTelemetryRepository> repository, VehicleTarget target,
                               std::shared_ptr<SetFlightMode> setFlightMode,
                               std::optional<QList<TuningControllerSpec>> tables)
    : Cubit(PidTuningState::initial(std::move(tables))),
      _repository(std::move(repository)),
      _target(std::move(target)),
      _setFlightMode(std::move(setFlightMode)) {}

PidTuningCubit::~PidTuningCubit() {
    *_alive = false;
    // The flag is already false here, so a mode change that finishes later returns without
    // touching this object.
    close();
}

void PidTuningCubit::start() {
    // A second call while subscribed does nothing. If watch failed, _records is still empty and
    // start can be tried again.
    if (_records || isClosed()) return;
    auto records = _repository->watch(_target);
    if (records) {
        _records = records->listen([this](const ControllerState& record) { onRecord(record); },
                                   [this](const std::exception_ptr& error) { onFeedError(error); });
    } else {
        PidTuningState next = state();
        next.feedFailure = records.error();
        emitState(std::move(next));
    }
    requestStream(false);
}

void PidTuningCubit::onRecord(const ControllerState& record) {
    const PidTuningState& current = state();
    // Records are dropped while the chart is stopped, but the start time is kept, so a pause
    // appears as a gap in time after resuming.
    if (isClosed() || !current.running) return;
    if (record.group != tuningResponseGroup(current.controller)) return;
    const auto point = tuningChartPoint(record, current.controller, current.axis());
    if (!point) return;
    PidTuningState next = current;
    // The vehicle restarted (its clock ran backwards): the old samples belong to another run.
    if (_lastUs && record.timeUs < *_lastUs) resetChart(next);
    _lastUs = record.timeUs;
    if (!_startUs) _startUs = record.timeUs;
    // Seconds since the first sample of this run: with a start at 5,000,000 µs, a record at
    // 5,250,000 µs lands at 0.25. After a restart the reset has cleared the start, so that record
    // becomes the new zero.
    const double time = static_cast<double>(record.timeUs - *_startUs) / 1'000'000.0;
    _window.append({time, point->response, point->setpoint});
    next.samples = _window.snapshot();
    next.feedFailure.reset();
    emitState(std::move(next));
}

void PidTuningCubit::onFeedError(const std::exception_ptr& error) {
    if (isClosed()) return;
    PidTuningState next = state();
    next.feedFailure = failureOf(error);
    emitState(std::move(next));
}

void PidTuningCubit::requestStream(bool again) {
    if (isClosed()) return;
    const ControllerStream stream = tuningStream(state().controller);
    // Skips a stream that is already selected, unless the caller wants it requested again, as
    // toggleRunning does at each start.
    if (!again && _selectedStream == stream) return;
    const Result<void> selected = _repository->selectStream(_target, stream);
    PidTuningState next = state();
    if (selected) {
        _selectedStream = stream;
        next.streamFailure.reset();
    } else {
        // _selectedStream keeps the last stream that was accepted, so a later request for this one
        // isn't skipped and close still knows what to undo.
        next.streamFailure = selected.error();
    }
    emitState(std::move(next));
}

void PidTuningCubit::toggleRunning() {
    if (isClosed()) return;
    PidTuningState next = state();
    next.running = !next.running;
    // Saved now because next is moved from on the following line.
    const bool running = next.running;
    emitState(std::move(next));
    if (running) requestStream(true);
    // Starting the chart asks for STABILIZED and stopping it asks for HOLD.
    if (state().switchesModes()) changeMode(running ? QStringLiteral("STABILIZED") : QStringLiteral("HOLD"));
}

void PidTuningCubit::changeMode(const QString& name) {
    const auto mode = tuningFlightMode(_target, name);
    PidTuningState next = state();
    next.requestedMode = name;
    next.modeFailure.reset();
    // Without the use case, or when the target has no mode of this name, nothing is sent and the
    // state says so.
    if (!_setFlightMode || !mode) {
        next.modeStatus = TuningModeStatus::unavailable;
        emitState(std::move(next));
        return;
    }
    next.modeStatus = TuningModeStatus::sending;
    // Emitted before the request starts, so that "sending" can't overwrite a result that arrives
    // at once.
    emitState(std::move(next));
    sendMode(*mode, name);
}

QCoro::Task<void> PidTuningCubit::sendMode(FlightModeChoice mode, QString name) {
    // These copies live in the coroutine's frame, so both objects outlast the cubit if it is
    // destroyed during the wait. The mode and name are taken by value for the same reason.
    std::shared_ptr<bool> alive = _alive;
    std::shared_ptr<SetFlightMode> setFlightMode = _setFlightMode;
    // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
    SetFlightModeParams params{_target.linkId, _target.systemId, std::move(mode)};
    QCoro::Task<Result<void>> sending = setFlightMode->call(std::move(params));
    const Result<void> result = co_await std::move(sending);
    // The flag must be tested first, since the other checks read this object. An answer for
    // STABILIZED that arrives after HOLD was requested is dropped.
    if (!*alive || isClosed() || state().requestedMode != name) co_return;
    PidTuningState next = state();
    if (result) {
        next.modeStatus = TuningModeStatus::sent;
    } else {
        next.modeStatus = TuningModeStatus::failed;
        next.modeFailure = result.error();
    }
    emitState(std::move(next));
}

// Clears the members at once but the visible samples only in next, so the caller has to emit next
// afterwards.
void PidTuningCubit::resetChart(PidTuningState& next) {
    _startUs.reset();
    _lastUs.reset();
    _window.clear();
    next.samples = {};
}

void PidTuningCubit::clear() {
    if (isClosed()) return;
    PidTuningState next = state();
    resetChart(next);
    emitState(std::move(next));
}

void PidTuningCubit::selectAxis(TuningAxis axis) {
    if (isClosed()) return;
    const PidTuningState& current = state();
    if (axis == current.axis()) return;
    const auto& axes = current.controllerSpec().axes;
    // An axis the current controller doesn't have is ignored.
    if (std::none_of(axes.begin(), axes.end(), [&](const TuningAxisSpec& entry) { return entry.axis == axis; }))
        return;
    PidTuningState next = current;
    // Stored under the controller, so choices made for other controllers are kept.
    next.axes.insert(next.controller, axis);
    resetChart(next);
    emitState(std::move(next));
}

void PidTuningCubit::selectController(TuningController controller) {
    if (isClosed() || controller == state().controller) return;
    PidTuningState next = state();
    next.controller = controller;
    resetChart(next);
    emitState(std::move(next));
    // Comes after the emit because requestStream reads the controller from the current state; it
    // asks for nothing if both controllers use the same stream.
    requestStream(false);
}

void PidTuningCubit::setAutoModeSwitch(bool on) {
    if (isClosed()) return;
    PidTuningState next = state();
    next.autoModeSwitch = on;
    // Stopping the chart makes the next toggleRunning a start, which is where the mode request is
    // made. No HOLD is sent from here.
    if (on) next.running = false;
    next.modeStatus = TuningModeStatus::none;
    next.modeFailure.reset();
    emitState(std::move(next));
}

void PidTuningCubit::setAutoTuning(bool on) {
    if (isClosed()) return;
    PidTuningState next = state();
    next.autoTuning = on;
    emitState(std::move(next));
}

void PidTuningCubit::saveClipboard(const QMap<QString, double>& values) {
    if (isClosed()) return;
    PidTuningState next = state();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        next.clipboard.insert(it.key(), it.value());
    emitState(std::move(next));
}

void PidTuningCubit::close() {
    // Makes the destructor's call harmless after an explicit close.
    if (isClosed()) return;
    if (_selectedStream && *_selectedStream != ControllerStream::defaultRate) {
        (void)_repository->selectStream(_target, ControllerStream::defaultRate);
        _selectedStream = ControllerStream::defaultRate;
    }
    if (_records) {
        _records->cancel();
        _records.reset();
    }
    // Comes last, after the stream is handed back and the subscription cancelled.
    Cubit::close();
}

}  // namespace kestrix
