/*
 * Runs one sensor calibration at a time for a fixed target and keeps its progress, messages and
 * failures in the state. A start request puts a fresh run with its request id into the state; from
 * then on the updates received by onWatch are merged by applyCalibrationUpdate until one is final.
 * The watch has to be started by its own event, or no progress arrives. A run can also be ended
 * from this side through endLocally, when a cancel goes unanswered or the vehicle is lost. Reboot
 * notices and the factory reset go beside the run, in their own fields.
 */
#include "vehicle_setup/sensors/sensor_calibration_bloc.h"

namespace kestrix {

SensorCalibrationState applyCalibrationUpdate(SensorCalibrationState state, const CalibrationProgress& update) {
    // Updates count only for the current, unfinished run. With run 8 in the state, a late update
    // of run 7 changes nothing, and a run already ended locally can't be reopened by one.
    if (!state.progress || state.progress->requestId != update.requestId || state.progress->isFinal()) return state;
    if (update.message) {
        state.messages.push_back(*update.message);
        if (state.messages.size() > kCalibrationMessageLimit) {
            // Drops the oldest messages and keeps the last kCalibrationMessageLimit of them.
            state.messages.erase(state.messages.begin(),
                                 state.messages.end() - kCalibrationMessageLimit);
        }
    }
    // Replaces the progress as a whole, so a value missing from the update is gone from the state
    // too. Messages survive because they were collected separately above.
    state.progress = update;
    return state;
}

namespace {

SensorCalibrationState initialState(VehicleTarget target) {
    SensorCalibrationState s;
    s.target = std::move(target);
    return s;
}

}  // namespace

SensorCalibrationBloc::SensorCalibrationBloc(std::shared_ptr<SensorCalibrationRepository> repository,
                                             VehicleTarget target, Clock& clock)
    : Bloc(initialState(std::move(target))), _repository(std::move(repository)), _clock(clock) {
    // A new watch takes the place of the one still listening, so updates aren't handled twice.
    on<SensorCalibrationWatchStarted>(&SensorCalibrationBloc::onWatch, EventConcurrency::restartable);
    on<SensorCalibrationStartRequested>(&SensorCalibrationBloc::onStart, EventConcurrency::droppable);
    on<SensorCalibrationProceedRequested>(&SensorCalibrationBloc::onProceed, EventConcurrency::droppable);
    on<SensorCalibrationCancelRequested>(&SensorCalibrationBloc::onCancel, EventConcurrency::droppable);
    on<SensorCalibrationDismissed>(&SensorCalibrationBloc::onDismissed);
    on<SensorFactoryResetRequested>(&SensorCalibrationBloc::onFactoryReset, EventConcurrency::droppable);
    on<SensorCalibrationVehicleLost>(&SensorCalibrationBloc::onVehicleLost);
    on<SensorCalibrationRebootRequested>(&SensorCalibrationBloc::onRebootRequested);
    watchVehicleTexts();
}

void SensorCalibrationBloc::watchVehicleTexts() {
    auto texts = _repository->watchVehicleTexts(state().target);
    if (!texts) return;  // nothing to say then
    _texts = texts->listen([this](const CalibrationMessage& text) {
        // The match ignores case, so "Compass Requires Reboot" counts too; other texts are
        // ignored.
        if (isClosed() || !text.text.contains(QStringLiteral("requires reboot"), Qt::CaseInsensitive)) return;
        auto s = state();
        // The same notice repeated causes no new state.
        if (s.rebootNotice == text) return;
        s.rebootNotice = text;
        emitState(std::move(s));
    });
}

// Clears the notice and nothing more; no reboot command is sent from here.
void SensorCalibrationBloc::onRebootRequested(const SensorCalibrationRebootRequested&,
                                              Emitter<SensorCalibrationState> emitter) {
    auto s = emitter.state();
    if (!s.rebootNotice) return;
    s.rebootNotice.reset();
    emitter(std::move(s));
}

void SensorCalibrationBloc::close() {
    // Must come before Bloc::close, while the run can still be read from the state. A cancel
    // already asked for isn't sent again, and the isClosed test keeps a second close from sending
    // one.
    if (!isClosed() && state().isRunning() && !state().cancelRequested) (void)_repository->cancel(state().target);
    // The pending wait holds a pointer to this bloc and must not fire after it has gone.
    _cancelWait.cancel();
    _texts = {};
    Bloc::close();
}

QCoro::Task<void> SensorCalibrationBloc::onWatch(const SensorCalibrationWatchStarted&,
                                                 Emitter<SensorCalibrationState> emitter) {
    auto updates = _repository->watch(emitter.state().target);
    if (!updates) {
        auto s = emitter.state();
        s.actionFailure = updates.error();
        emitter(std::move(s));
        co_return;
    }
    // Named, not temporaries of the co_await: g++ 12 destroys such temporaries twice.
    auto onUpdate = [this, emitter](const CalibrationProgress& update) {
        // The vehicle answered the cancel, with a no: the run goes on and is shown as such.
        if (update.failureReason == CalibrationFailureReason::cancelRefused) _cancelWait.cancel();
        emitter(applyCalibrationUpdate(emitter.state(), update));
    };
    // An error in the stream is swallowed and leaves the state as it is.
    auto ignoreError = [](std::exception_ptr) {};
    co_await emitter.onEach(*updates, onUpdate, ignoreError);
}

void SensorCalibrationBloc::onStart(const SensorCalibrationStartRequested& event,
                                    Emitter<SensorCalibrationState> emitter) {
    auto s = emitter.state();
    if (s.isRunning()) return;
    // The returned id ties later updates to this run.
    auto id = _repository->start(s.target, event.type);
    if (!id) {
        s.actionFailure = id.error();
        s.failedStart = event.type;
        // Removes the previous finished run, so its result isn't shown beside the failure of the
        // new start.
        s.progress.reset();
        emitter(std::move(s));
        return;
    }
    CalibrationProgress fresh;
    fresh.requestId = *id;
    fresh.type = event.type;
    fresh.phase = CalibrationPhase::starting;
    // Set at once instead of waiting for the first update: applyCalibrationUpdate ignores updates
    // while the state has no run with their id.
    s.progress = fresh;
    s.messages.clear();
    s.cancelRequested = false;
    s.actionFailure.reset();
    s.failedStart.reset();
    emitter(std::move(s));
}

void SensorCalibrationBloc::onProceed(const SensorCalibrationProceedRequested&,
                                      Emitter<SensorCalibrationState> emitter) {
    auto s = emitter.state();
    if (!s.isRunning()) return;
    auto done = _repository->proceed(s.target);
    if (done) {
        s.actionFailure.reset();
        s.failedStart.reset();
    } else {
        // The run itself goes on; the operator can try again.
        s.actionFailure = done.error();
    }
    emitter(std::move(s));
}

void SensorCalibrationBloc::onCancel(const SensorCalibrationCancelRequested&,
                                     Emitter<SensorCalibrationState> emitter) {
    auto s = emitter.state();
    // cancelRequested stays set until a new start or a dismissal, so one run gets at most one
    // accepted cancel.
    if (!s.isRunning() || s.cancelRequested) return;
    auto done = _repository->cancel(s.target);
    if (done) {
        s.cancelRequested = true;
        s.actionFailure.reset();
        s.failedStart.reset();
        // A core or vehicle that never confirms the cancel must not hold the page.
        const std::uint64_t id = s.progress->requestId;
        // The wait isn't stopped when an update ends the run, so it may fire during the next one.
        // It therefore carries its run's id: if run 7 was cancelled and run 8 is now going,
        // endLocally sees the difference and leaves run 8 alone.
        _cancelWait = _clock.singleShot(kCancelAnswerWait, [this, id] {
            endLocally(id, CalibrationPhase::cancelled, CalibrationFailureReason::none);
        });
    } else {
        s.actionFailure = done.error();
    }
    emitter(std::move(s));
}

void SensorCalibrationBloc::onDismissed(const SensorCalibrationDismissed&, Emitter<SensorCalibrationState> emitter) {
    auto s = emitter.state();
    // A run in progress can't be dismissed, only cancelled.
    if (s.isRunning()) return;
    s.progress.reset();
    s.messages.clear();
    s.cancelRequested = false;
    s.actionFailure.reset();
    s.failedStart.reset();
    emitter(std::move(s));
}

void SensorCalibrationBloc::onVehicleLost(const SensorCalibrationVehicleLost&, Emitter<SensorCalibrationState> emitter) {
    const auto& s = emitter.state();
    if (!s.isRunning()) return;
    // Frees the core of the run too, so that a start after the vehicle is back is not refused
    // as busy; whatever it answers, the run has ended here.
    if (!s.cancelRequested) (void)_repository->cancel(s.target);
    endLocally(s.progress->requestId, CalibrationPhase::failed, CalibrationFailureReason::linkLost);
}

// Ends the run without an update from the repository. It works on state() and emitState because
// the cancel wait calls it outside any event handler.
void SensorCalibrationBloc::endLocally(std::uint64_t requestId, CalibrationPhase phase,
                                       CalibrationFailureReason reason) {
    auto s = state();
    if (!s.isRunning() || s.progress->requestId != requestId) return;
    s.progress->phase = phase;
    s.progress->failureReason = reason;
    // The message and side of the last update don't belong to this ending.
    s.progress->message.reset();
    s.progress->currentSide.reset();
    _cancelWait.cancel();
    emitState(std::move(s));
}

QCoro::Task<void> SensorCalibrationBloc::onFactoryReset(const SensorFactoryResetRequested&,
                                                        Emitter<SensorCalibrationState> emitter) {
    auto s = emitter.state();
    if (s.isRunning()) co_return;
    s.factoryReset = FactoryResetStatus::sending;
    s.factoryResetFailure.reset();
    emitter(std::move(s));
    // The local copy keeps the repository alive while the coroutine is suspended, even if the bloc
    // goes away meanwhile.
    auto repository = _repository;
    Result<void> outcome = co_await repository->factoryReset(emitter.state().target);
    // The handler may have been ended during the wait; nothing may be emitted then.
    if (emitter.isDone()) co_return;
    // Read again after the wait, since other events may have changed the state in the meantime and
    // an older copy would undo them.
    auto after = emitter.state();
    if (outcome) {
        after.factoryReset = FactoryResetStatus::done;
    } else {
        after.factoryReset = FactoryResetStatus::failed;
        after.factoryResetFailure = outcome.error();
    }
    emitter(std::move(after));
}

}  // namespace kestrix
