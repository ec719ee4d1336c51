/*
 * Holds the setup page's state and changes it in answer to events: handlers copy the current
 * state, alter the copy and emit it. A download replaces the parameter set and drops pending
 * edits. Edits then gather in `pending` until an apply sends them one after another, while direct
 * and tuning writes skip that queue. Confirmed answers pass through withConfirmedWrite(), failures
 * through failedWrite(). Code that resumes after a write rereads the state, because other events
 * may have changed it meanwhile.
 */
#include "vehicle_setup/core/vehicle_config_bloc.h"

#include "parameters/same_parameter_value.h"
#include "vehicle_setup/tuning_config/tuning_tables.h"

namespace kestrix {

namespace {

// Lays one edit into `pending`: removed when it equals the vehicle's value, else set.
void placeEdit(VehicleConfigState& s, const QString& name, double value) {
    // Both callers check that the vehicle reports the name before coming here.
    const double current = s.params[name].value_or(0.0);
    if (sameParameterValue(value, current, s.params.typeOf(name))) {
        s.pending.remove(name);
    } else {
        s.pending.set(name, value);
    }
}

// Records the failure under the parameter's name and as the page's latest one. The pending edit is
// left in place, so it can be applied again.
VehicleConfigState failedWrite(VehicleConfigState s, const QString& name, Failure failure) {
    s.writes.set(name, ParameterWriteStatus::failed);
    // The map takes its copy before the next line moves the failure away.
    s.writeFailures.insert(name, failure);
    s.writeFailure = std::move(failure);
    return s;
}

VehicleConfigState initialState(VehicleTarget target, bool armed) {
    VehicleConfigState s;
    s.target = std::move(target);
    s.armed = armed;
    return s;
}

}  // namespace

// Folds a confirmed value into the state. The write history works as a stack of earlier values per
// parameter: an ordinary change pushes the value being replaced, an undo or step back pops the one
// it returns to.
VehicleConfigState withConfirmedWrite(VehicleConfigState s, const QString& name, double value, bool stepBack,
                                      const QSet<QString>& reboot) {
    // The old value and type are read before the overlay below replaces the parameter set.
    const std::optional<double> current = s.params[name];
    const ParameterType type = s.params.typeOf(name);
    QList<double> history = s.writeHistory.value(name);
    // With history [1, 2] and current value 3, stepping back to 2 leaves [1]. The same write as an
    // ordinary edit gives [1, 2, 3]. A step back to a value other than the last one also counts as
    // a change and pushes.
    if ((stepBack || s.undoing.contains(name)) && !history.isEmpty() &&
        sameParameterValue(value, history.last(), type)) {
        history.removeLast();
    } else if (current && !sameParameterValue(value, *current, type)) {
        history.append(*current);
    }
    // An empty list is removed rather than stored, so a name in the map has something to go back
    // to.
    if (history.isEmpty()) {
        s.writeHistory.remove(name);
    } else {
        s.writeHistory.insert(name, history);
    }
    // Cleared only after the history check above has used it.
    s.undoing.remove(name);
    ParameterValues confirmed;
    confirmed.set(name, value);
    s.params = s.params.overlay(confirmed);
    s.pending.remove(name);
    s.writes.set(name, ParameterWriteStatus::confirmed);
    s.writeFailures.remove(name);
    // Stays set through later writes that need no restart, until a rebooted event clears it.
    s.rebootPending = s.rebootPending || reboot.contains(name);
    return s;
}

VehicleConfigBloc::VehicleConfigBloc(VehicleTarget target, bool armed, std::shared_ptr<SyncVehicleParameters> sync,
                                     std::shared_ptr<GetVehicleIdentity> identity,
                                     std::shared_ptr<WriteVehicleParameter> write)
    : Bloc(initialState(std::move(target), armed)),
      _sync(std::move(sync)),
      _identity(std::move(identity)),
      _write(std::move(write)),
      _self(std::make_shared<VehicleConfigBloc*>(this)) {
    on<VehicleConfigStarted>(
        [this](const VehicleConfigStarted&, Emitter<VehicleConfigState> emitter) { return onDownload(emitter); },
        EventConcurrency::restartable);
    on<VehicleConfigRefreshRequested>(&VehicleConfigBloc::onRefresh, EventConcurrency::restartable);
    on<VehicleConfigIdentityLoaded>(&VehicleConfigBloc::onIdentity);
    on<VehicleConfigSectionSelected>(&VehicleConfigBloc::onSection);
    on<VehicleConfigTuningUnlockChanged>(&VehicleConfigBloc::onTuningUnlock);
    on<VehicleConfigTuningWriteRequested>(&VehicleConfigBloc::onTuningWrite);
    on<VehicleConfigParameterEdited>(&VehicleConfigBloc::onEdited);
    on<VehicleConfigParameterEditsLoaded>(&VehicleConfigBloc::onEditsLoaded);
    on<VehicleConfigParameterUndoRequested>(&VehicleConfigBloc::onUndo);
    on<VehicleConfigRebootParamsKnown>([](const VehicleConfigRebootParamsKnown& e, Emitter<VehicleConfigState> emitter) {
        auto s = emitter.state();
        s.metadataRebootParams = e.names;
        emitter(std::move(s));
    });
    on<VehicleConfigEditsDiscarded>(&VehicleConfigBloc::onDiscarded);
    on<VehicleConfigParameterWriteRequested>(&VehicleConfigBloc::onWriteNow);
    on<VehicleConfigEditsApplied>(&VehicleConfigBloc::onApplied, EventConcurrency::droppable);
    on<VehicleConfigCalibrationChanged>([](const VehicleConfigCalibrationChanged& e, Emitter<VehicleConfigState> emitter) {
        auto s = emitter.state();
        s.calibrating = e.calibrating;
        emitter(std::move(s));
    });
    on<VehicleConfigArmedChanged>([](const VehicleConfigArmedChanged& e, Emitter<VehicleConfigState> emitter) {
        auto s = emitter.state();
        s.armed = e.armed;
        emitter(std::move(s));
    });
    // awaitingRestart stays set until the next download starts and clears it.
    on<VehicleConfigRebooted>([](const VehicleConfigRebooted&, Emitter<VehicleConfigState> emitter) {
        auto s = emitter.state();
        s.rebootPending = false;
        s.awaitingRestart = true;
        emitter(std::move(s));
    });
}

// Expires the weak pointer held by a running identity request, so an answer that arrives later is
// dropped instead of reaching a destroyed object.
VehicleConfigBloc::~VehicleConfigBloc() { _self.reset(); }

QCoro::Task<void> VehicleConfigBloc::onRefresh(const VehicleConfigRefreshRequested&,
                                               Emitter<VehicleConfigState> emitter) {
    const auto& s = state();
    // A download empties `pending`, so a refresh is ignored while that would lose edits or cut
    // across an apply or a calibration.
    if (!s.pending.isEmpty() || s.applying || s.calibrating) co_return;
    co_await onDownload(emitter);
}

// Resets the state to loading, then follows the snapshot stream to its end. Write history and the
// pending reboot are left as they were, so undo and the restart notice outlive a refresh.
QCoro::Task<void> VehicleConfigBloc::onDownload(Emitter<VehicleConfigState> emitter) {
    // Not awaited: the parameters load whether or not the identity is answered.
    loadIdentity();
    auto start = state();
    start.status = VehicleConfigStatus::loading;
    start.params = ParameterSet();
    start.pending = {};
    start.undoing = {};
    start.writes = {};
    start.writeFailures.clear();
    start.failure.reset();
    start.writeFailure.reset();
    start.awaitingRestart = false;
    emitter(std::move(start));

    // The local copy keeps the use case alive while this coroutine is suspended.
    auto sync = _sync;
    Result<Stream<ParameterSet>> snapshots = sync->call(state().target);
    if (!snapshots) {
        auto s = state();
        s.status = VehicleConfigStatus::failed;
        s.failure = snapshots.error();
        emitter(std::move(s));
        co_return;
    }
    // Each snapshot replaces the whole set, but on a freshly read state, so a section change or
    // arming during the download is kept.
    auto onSnapshot = [emitter](const ParameterSet& set) {
        auto s = emitter.state();
        s.params = set;
        s.status = set.status() == ParameterSyncStatus::loading ? VehicleConfigStatus::loading
                                                                  : VehicleConfigStatus::ready;
        emitter(std::move(s));
    };
    // Parameters received before the error stay in the state.
    auto onError = [emitter](std::exception_ptr error) {
        auto s = emitter.state();
        s.status = VehicleConfigStatus::failed;
        s.failure = failureOf(error);
        emitter(std::move(s));
    };
    co_await emitter.onEach(*snapshots, onSnapshot, onError);
}

void VehicleConfigBloc::loadIdentity() {
    auto identity = _identity;
    std::weak_ptr<VehicleConfigBloc*> self = _self;
    const VehicleTarget target = state().target;
    // The lambda object is gone once this statement ends, while its coroutine may still be
    // waiting. It therefore captures nothing and takes what it needs as by-value parameters, which
    // live in the coroutine frame.
    [](std::shared_ptr<GetVehicleIdentity> use, std::weak_ptr<VehicleConfigBloc*> weak,
       VehicleTarget t) -> QCoro::Task<void> {
        Result<VehicleIdentity> answer = co_await use->call(t);
        // Locked after the wait, since the bloc may have been destroyed during it. The answer
        // comes back as an event rather than a direct state change.
        auto alive = weak.lock();
        if (!alive) co_return;
        VehicleConfigIdentityLoaded loaded;
        if (answer) {
            loaded.identity = *answer;
        } else {
            loaded.failure = answer.error();
        }
        (*alive)->add(loaded);
    }(identity, self, target);
}

void VehicleConfigBloc::onIdentity(const VehicleConfigIdentityLoaded& event, Emitter<VehicleConfigState> emitter) {
    // A failed lookup leaves an identity loaded earlier in place.
    if (!event.identity) return;
    auto s = state();
    s.identity = event.identity;
    emitter(std::move(s));
}

void VehicleConfigBloc::onSection(const VehicleConfigSectionSelected& event, Emitter<VehicleConfigState> emitter) {
    auto s = state();
    const bool tuningSection = event.section == VehicleConfigSection::pidTuning ||
                               event.section == VehicleConfigSection::tuningAdvanced;
    // Compared before the section is overwritten. The unlock survives only when the same tuning
    // section is selected again; moving from pidTuning to tuningAdvanced locks it.
    s.tuningUnlocked = s.tuningUnlocked && event.section == s.section && tuningSection;
    s.section = event.section;
    // The focus values are overwritten on every selection, so one from an earlier jump does not
    // linger.
    s.powerFocus = event.powerFocus;
    s.tuningFocus = event.tuningFocus;
    s.safetyFocus = event.safetyFocus;
    s.loggingFocus = event.loggingFocus;
    s.sensorsFocus = event.sensorsFocus;
    emitter(std::move(s));
}

void VehicleConfigBloc::onTuningUnlock(const VehicleConfigTuningUnlockChanged& event,
                                       Emitter<VehicleConfigState> emitter) {
    auto s = state();
    // Stays false outside the two tuning sections, so an unlock request there has no effect. A
    // request to lock is honoured whatever the section.
    bool available = false;
    if (s.section == VehicleConfigSection::pidTuning) available = pidTuningAvailable(s.params);
    if (s.section == VehicleConfigSection::tuningAdvanced) available = arduCopterTuningAvailable(s.params);
    s.tuningUnlocked = event.unlocked && available && s.status != VehicleConfigStatus::loading;
    emitter(std::move(s));
}

void VehicleConfigBloc::onEdited(const VehicleConfigParameterEdited& event, Emitter<VehicleConfigState> emitter) {
    auto s = state();
    if (!s.canEdit() || !s.params.has(event.name)) return;
    placeEdit(s, event.name, event.value);
    // A newly typed value is no longer an undo, so its confirmation is judged as an ordinary
    // change in the history.
    s.undoing.remove(event.name);
    s.writeFailure.reset();
    emitter(std::move(s));
}

void VehicleConfigBloc::onEditsLoaded(const VehicleConfigParameterEditsLoaded& event,
                                      Emitter<VehicleConfigState> emitter) {
    auto s = state();
    if (!s.canEdit() || event.edits.isEmpty()) return;
    for (const auto& [name, value] : event.edits) {
        // Names the vehicle does not report are skipped, and the rest of the batch still loads
        // with a single emit.
        if (s.params.has(name)) placeEdit(s, name, value);
        s.undoing.remove(name);
    }
    s.writeFailure.reset();
    emitter(std::move(s));
}

// Queues the previous value as a pending edit and sends nothing itself. With previous value 1 and
// current value 2, it sets 1 pending and marks the name as undoing, so that the confirmation pops
// the history.
void VehicleConfigBloc::onUndo(const VehicleConfigParameterUndoRequested& event, Emitter<VehicleConfigState> emitter) {
    auto s = state();
    const auto previous = s.previousValue(event.name);
    const auto current = s.params[event.name];
    if (!s.canEdit() || !previous || !current) return;
    // The vehicle already holds the previous value, so there is nothing to write: the history
    // entry is dropped at once, along with any pending edit.
    if (sameParameterValue(*previous, *current, s.params.typeOf(event.name))) {
        QList<double> history = s.writeHistory.value(event.name);
        history.removeLast();
        if (history.isEmpty()) {
            s.writeHistory.remove(event.name);
        } else {
            s.writeHistory.insert(event.name, history);
        }
        s.pending.remove(event.name);
        s.undoing.remove(event.name);
    } else {
        s.pending.set(event.name, *previous);
        s.undoing.insert(event.name);
    }
    s.writeFailure.reset();
    emitter(std::move(s));
}

void VehicleConfigBloc::onDiscarded(const VehicleConfigEditsDiscarded&, Emitter<VehicleConfigState> emitter) {
    auto s = state();
    // The running apply works from its own copy of the edits, so clearing them here would not stop
    // it.
    if (s.applying) return;
    s.pending = {};
    s.undoing = {};
    s.writeFailure.reset();
    emitter(std::move(s));
}

QCoro::Task<Result<double>> VehicleConfigBloc::send(const VehicleConfigState& state, const QString& name,
                                                    double value) {
    auto write = _write;
    WriteParameterParams params{state.target, name, value, state.params.typeOf(name)};
    co_return co_await write->call(std::move(params));
}

// Sends the pending edits one at a time in the order they were first made, and stops at the first
// problem. If the second of three fails, the first stays confirmed and the last two stay pending.
QCoro::Task<void> VehicleConfigBloc::onApplied(VehicleConfigEditsApplied, Emitter<VehicleConfigState> emitter) {
    {
        const auto& s = state();
        if (s.pending.isEmpty() || !s.canEdit()) co_return;
    }
    const QSet<QString> reboot = state().rebootParams();
    auto start = state();
    start.applying = true;
    start.writeFailure.reset();
    emitter(std::move(start));

    // A copy, because each confirmation removes its name from the state's own list during the
    // loop.
    const auto edits = state().pending;
    auto write = _write;
    for (const auto& [name, value] : edits) {
        if (emitter.isDone()) co_return;
        // Checked again before each write, since the vehicle may have been armed while the
        // previous one was awaited.
        if (emitter.state().armed) {
            auto s = emitter.state();
            s.applying = false;
            s.writeFailure = Failure::invalidInput(QStringLiteral("vehicle armed while applying"));
            emitter(std::move(s));
            co_return;
        }
        // Without a storage type from the vehicle the value is not sent, and the run ends as for a
        // failed write.
        if (!emitter.state().params.types().contains(name)) {
            auto s = failedWrite(emitter.state(), name,
                                 Failure::invalidInput(QStringLiteral("unknown storage type of ") + name));
            s.applying = false;
            emitter(std::move(s));
            co_return;
        }
        auto sending = emitter.state();
        sending.writes.set(name, ParameterWriteStatus::sending);
        sending.writeFailures.remove(name);
        emitter(sending);
        WriteParameterParams params{sending.target, name, value, sending.params.typeOf(name)};
        Result<double> result = co_await write->call(std::move(params));
        // The handler may have been ended during the wait, so this comes before any further emit.
        if (emitter.isDone()) co_return;
        if (!result) {
            auto s = failedWrite(emitter.state(), name, result.error());
            s.applying = false;
            emitter(std::move(s));
            co_return;
        }
        // Stores the value the write returned, not the one requested. With stepBack false, only
        // names marked as undoing can pop the history.
        emitter(withConfirmedWrite(emitter.state(), name, *result, false, reboot));
    }
    auto done = emitter.state();
    done.applying = false;
    emitter(std::move(done));
}

// The event is taken by value so that its name and value outlive the suspension. A second write is
// refused while one for the same parameter is still sending.
QCoro::Task<void> VehicleConfigBloc::onWriteNow(VehicleConfigParameterWriteRequested event,
                                                Emitter<VehicleConfigState> emitter) {
    const auto& s = state();
    if (!s.canEdit() || !s.params.has(event.name) ||
        s.writes.value(event.name) == ParameterWriteStatus::sending)
        co_return;
    co_await writeNow(event.name, event.value, false, emitter);
}

QCoro::Task<void> VehicleConfigBloc::onTuningWrite(VehicleConfigTuningWriteRequested event,
                                                   Emitter<VehicleConfigState> emitter) {
    const auto s = state();
    const auto gain = pidTuningGain(event.name);
    // The open section picks the table, so a gain can be written only from the section that lists
    // it; elsewhere the pointer stays null and the request is ignored.
    const QList<TuningControllerSpec>* table = nullptr;
    if (s.section == VehicleConfigSection::pidTuning) table = &px4CopterTuning();
    if (s.section == VehicleConfigSection::tuningAdvanced) table = &arduCopterTuningSpecs();
    const auto current = s.params[event.name];
    if (!s.canTune() || !gain || !table || !tuningTableHolds(*table, event.name) || !current ||
        s.writes.value(event.name) == ParameterWriteStatus::sending)
        co_return;
    const ParameterType type = s.params.typeOf(event.name);
    if (sameParameterValue(event.value, *current, type)) co_return;
    bool allowed = gain->accepts(event.value);
    // A value the parameter held before is allowed even outside the gain's range. A gain that
    // started out of range and was tuned into it can thus be put back.
    for (double earlier : s.writeHistory.value(event.name)) {
        if (sameParameterValue(event.value, earlier, type)) allowed = true;
    }
    if (!allowed) {
        emitter(failedWrite(s, event.name, Failure::invalidInput(event.name + QStringLiteral(" out of tuning range"))));
        co_return;
    }
    // Passing true lets a return to the last history value pop it: with history [0.1] and current
    // value 0.2, writing 0.1 empties the history.
    co_await writeNow(event.name, event.value, true, emitter);
}

// Shared by the direct and tuning writes. It leaves `applying` alone and shows progress through
// the parameter's own write status.
QCoro::Task<void> VehicleConfigBloc::writeNow(QString name, double value, bool stepBack,
                                              Emitter<VehicleConfigState> emitter) {
    if (!state().params.types().contains(name)) {
        emitter(failedWrite(state(), name, Failure::invalidInput(QStringLiteral("unknown storage type of ") + name)));
        co_return;
    }
    const QSet<QString> reboot = state().rebootParams();
    auto sending = state();
    sending.writes.set(name, ParameterWriteStatus::sending);
    sending.writeFailures.remove(name);
    sending.writeFailure.reset();
    emitter(sending);
    auto write = _write;
    WriteParameterParams params{sending.target, name, value, sending.params.typeOf(name)};
    Result<double> result = co_await write->call(std::move(params));
    if (emitter.isDone()) co_return;
    if (!result) {
        // Built on the state as it is after the wait; reusing `sending` would undo whatever other
        // events changed meanwhile.
        emitter(failedWrite(emitter.state(), name, result.error()));
        co_return;
    }
    emitter(withConfirmedWrite(emitter.state(), name, *result, stepBack, reboot));
}

}  // namespace kestrix
