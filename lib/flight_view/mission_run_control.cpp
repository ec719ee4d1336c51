/*
 * Keeps a run record per vehicle in the shared bookkeeping and moves it forward from reported
 * telemetry. A tap marks a command as pending, redraws, sends the event and starts a timer if the
 * effect is not already showing. Later sync passes fold the reported mode and armed flag into the
 * record, which settles the command; a timeout or a reported failure clears it instead. Records
 * are stored before the redraw and send hooks run, so that those hooks find the new state.
 */
#include "flight_view/mission_run_control.h"

#include "flight_view/flight_command_rules.h"
#include "flight_view/flight_track_recording.h"

#include <algorithm>
#include <utility>

namespace kestrix {

namespace {

const DroneStatus* findVehicle(const TelemetryState& state, int systemId) {
    return state.vehicles.find(systemId);
}

// A vehicle missing from a state has neither a mode nor an armed flag.
std::optional<std::pair<QString, bool>> modeAndArmed(const TelemetryState& state, int systemId) {
    const DroneStatus* vehicle = findVehicle(state, systemId);
    if (!vehicle) return std::nullopt;
    return std::pair{vehicle->flightMode, vehicle->armed};
}

bool statusChanged(const TelemetryState& previous, const TelemetryState& next, int systemId) {
    const DroneStatus* before = findVehicle(previous, systemId);
    const DroneStatus* after = findVehicle(next, systemId);
    // With a null on either side, comparing the pointers tells whether the vehicle appeared or
    // vanished; absent from both states counts as unchanged.
    if (!before || !after) return before != after;
    return !(*before == *after);
}

}  // namespace

// The switch has no default, so a compiler can warn when a new command lacks a text. The empty
// string covers values outside the enumeration.
QString missionRunTimeoutText(MissionRunCommand command) {
    switch (command) {
        case MissionRunCommand::start:
            return QStringLiteral("任務尚未開始");
        case MissionRunCommand::pause:
            return QStringLiteral("任務尚未暫停");
        case MissionRunCommand::resume:
            return QStringLiteral("任務尚未繼續");
        case MissionRunCommand::terminate:
            return QStringLiteral("任務尚未終止");
        case MissionRunCommand::guide:
            return QStringLiteral("尚未飛往引導點");
        case MissionRunCommand::changeAltitude:
            return QStringLiteral("尚未開始變更高度");
        case MissionRunCommand::arm:
            return QStringLiteral("尚未解鎖");
        case MissionRunCommand::disarm:
            return QStringLiteral("尚未上鎖");
        case MissionRunCommand::takeoff:
            return QStringLiteral("尚未起飛");
        case MissionRunCommand::land:
            return QStringLiteral("尚未降落");
        case MissionRunCommand::changeSpeed:
            return QStringLiteral("尚未變更速度");
    }
    return {};
}

MissionRunControl::MissionRunControl(FlightViewBookkeeping& books, Clock& clock, Hooks hooks)
    : _books(books), _clock(clock), _hooks(std::move(hooks)) {}

// The timers are stored in the bookkeeping, which outlives this object, so they would not go away
// with it.
MissionRunControl::~MissionRunControl() {
    // The timers call back into this object.
    _books.missionRunTimers.clear();
}

QString MissionRunControl::runRowLabel() const {
    const DroneStatus* vehicle = _hooks.telemetry().selected();
    // With no vehicle selected, the row shows the label of the start phase.
    return missionRunPhaseLabel(vehicle ? _books.runOf(vehicle->systemId).phase : MissionRunPhase::start);
}

bool MissionRunControl::runRowEnabled(const MissionPlan& plan) const {
    const TelemetryState& state = _hooks.telemetry();
    const DroneStatus* vehicle = state.selected();
    if (!vehicle || commandAwaitingAck(state, vehicle->systemId)) return false;
    const int id = vehicle->systemId;
    return missionRunActionEnabled(_books.hasMissionRoute(id, plan), true, _books.runOf(id));
}

// Mirrors the checks onTerminateTap makes before it asks the operator.
bool MissionRunControl::terminateEnabled() const {
    const TelemetryState& state = _hooks.telemetry();
    const DroneStatus* vehicle = state.selected();
    if (!vehicle || commandAwaitingAck(state, vehicle->systemId)) return false;
    const MissionVehicleRun& run = _books.runOf(vehicle->systemId);
    return !run.pendingCommand && run.phase != MissionRunPhase::returning;
}

bool MissionRunControl::armedRowsEnabled() const {
    const TelemetryState& state = _hooks.telemetry();
    const DroneStatus* vehicle = state.selected();
    if (!vehicle || commandAwaitingAck(state, vehicle->systemId)) return false;
    return changeAltitudeEnabled(true, vehicle->armed, _books.runOf(vehicle->systemId));
}

void MissionRunControl::onRunTap(const MissionPlan& plan) {
    const TelemetryState& state = _hooks.telemetry();
    const DroneStatus* selected = state.selected();
    if (!selected) return;
    // Vehicle and record are copied because sendRun still reads the vehicle after the rebuild hook
    // has run, when a pointer into the telemetry state might no longer hold.
    const DroneStatus vehicle = *selected;
    const MissionVehicleRun run = _books.runOf(vehicle.systemId);
    if (run.pendingCommand || commandAwaitingAck(state, vehicle.systemId)) return;
    if (run.phase == MissionRunPhase::start && !_books.hasMissionRoute(vehicle.systemId, plan)) return;
    // Only a start is held back when the vehicle lacks the plan on the screen. A vehicle with a
    // reconnaissance entry skips this check, and the other phases go straight on to sendRun.
    if (run.phase == MissionRunPhase::start && !_books.recons.contains(vehicle.systemId) &&
        _hooks.vehicleHoldsPlan && !_hooks.vehicleHoldsPlan(vehicle.systemId)) {
        _hooks.snack(QStringLiteral("#") + QString::number(vehicle.systemId) +
                     QStringLiteral(" 號機尚未收到目前的任務，請先上傳航點"));
        return;
    }
    sendRun(vehicle, run);
}

bool MissionRunControl::sendRun(const DroneStatus& vehicle, const MissionVehicleRun& run) {
    const int id = vehicle.systemId;
    const MissionRunCommand command = missionRunPhaseCommand(run.phase);
    std::optional<FlightModeChoice> missionMode;
    // From landing or returning, the mission is continued by a flight mode change instead of a run
    // request. The mode is looked up before anything is stored, so a vehicle that offers neither
    // name leaves its record and tracks untouched.
    if (run.phase == MissionRunPhase::landing || run.phase == MissionRunPhase::returning) {
        auto found = std::find_if(
            vehicle.availableModes.begin(), vehicle.availableModes.end(), [](const FlightModeChoice& mode) {
                return mode.name == QLatin1String("AUTO") || mode.name == QLatin1String("MISSION");
            });
        if (found == vehicle.availableModes.end()) {
            _hooks.snack(QStringLiteral("找不到任務模式，無法繼續任務"));
            return false;
        }
        missionMode = *found;
    }

    // Folding in the current status at once settles a command whose effect is already showing, and
    // no timer is started for it.
    MissionVehicleRun next = run.beginPending(command).applyStatus(vehicle.flightMode, vehicle.armed);
    _books.missionRuns[id] = next;
    if (command == MissionRunCommand::start) {
        // The flown mission track starts afresh.
        _books.missionTracks.erase(id);
        _books.missionTrackVehicles.erase(id);
    } else if (command == MissionRunCommand::resume && _books.guidingVehicle(id)) {
        _books.guides.remove(id);
    }
    _hooks.rebuild();

    if (missionMode) {
        _hooks.send(TelemetryFlightModeRequested{*missionMode, vehicle.linkId, id});
    } else {
        _hooks.send(TelemetryMissionRunRequested{command, vehicle.linkId, id});
    }
    // Reads the stored record again instead of using `next`, because the rebuild and send hooks
    // have run in between and could have settled or cleared the command.
    if (_books.runOf(id).pendingCommand) armTimer(id);
    return true;
}

// Unlike sendRun, this sends nothing; that is left to the caller.
bool MissionRunControl::beginPending(const DroneStatus& vehicle, MissionRunCommand command,
                                     const std::function<void()>& sameUpdate) {
    const int id = vehicle.systemId;
    _books.missionRuns[id] =
        _books.runOf(id).beginPending(command).applyStatus(vehicle.flightMode, vehicle.armed);
    // Runs after the record is stored and before the redraw, so one redraw shows both changes.
    if (sameUpdate) sameUpdate();
    _hooks.rebuild();
    const bool pending = _books.runOf(id).pendingCommand.has_value();
    if (pending) armTimer(id);
    return pending;
}

QCoro::Task<void> MissionRunControl::onTerminateTap() {
    const DroneStatus* selected = _hooks.telemetry().selected();
    if (!selected) co_return;
    const int id = selected->systemId;
    {
        // The reference into the records is confined to this block, so it cannot be used after the
        // wait, when the records may have changed. Only the id is carried across.
        const MissionVehicleRun& run = _books.runOf(id);
        if (run.pendingCommand || run.phase == MissionRunPhase::returning ||
            commandAwaitingAck(_hooks.telemetry(), id)) {
            co_return;
        }
    }
    if (!_hooks.confirmTerminate) co_return;
    // This object may be destroyed while the dialog is open. The weak pointer lives in the
    // coroutine's own frame, so it can still be tested then.
    std::weak_ptr<int> alive = _alive;
    // A local copy keeps the callable, and whatever it captured, alive for as long as the dialog
    // is open, even if the hooks go away with this object.
    auto confirm = _hooks.confirmTerminate;
    QCoro::Task<bool> asking = confirm(id);
    const bool confirmed = co_await std::move(asking);
    // Must come before any use of a member after the wait, since `this` may be dangling by now.
    if (alive.expired() || !confirmed) co_return;
    // The selection and the telemetry may have moved on during the dialog, so the addressee, the
    // pending command and the open acknowledgement are checked against the present state.
    if (!commandStillAddressedTo(id)) co_return;

    const TelemetryState& state = _hooks.telemetry();
    const DroneStatus* again = state.selected();
    if (!again || again->systemId != id) co_return;
    if (_books.runOf(id).pendingCommand || commandAwaitingAck(state, id)) co_return;
    const DroneStatus vehicle = *again;
    _books.missionRuns[id] = _books.runOf(id)
                                 .beginPending(MissionRunCommand::terminate)
                                 .applyStatus(vehicle.flightMode, vehicle.armed);
    _books.guides.remove(id);
    _hooks.rebuild();
    _hooks.send(TelemetryMissionRunRequested{MissionRunCommand::terminate, vehicle.linkId, id});
    if (_books.runOf(id).pendingCommand) armTimer(id);
}

void MissionRunControl::armTimer(int systemId) {
    // Assigning to the vehicle's key replaces an earlier entry, so each vehicle has at most one,
    // that of its latest command.
    _books.missionRunTimers[systemId] =
        _clock.singleShot(kEffectTimeout, [this, systemId] { onTimerExpired(systemId); });
}

void MissionRunControl::onTimerExpired(int systemId) {
    const MissionVehicleRun run = _books.runOf(systemId);
    // A command that has already settled leaves nothing to time out, so no message is shown.
    if (!run.pendingCommand) return;
    const MissionRunCommand pending = *run.pendingCommand;
    // The last command stays, so a late confirmation still advances the phase.
    _books.missionRuns[systemId] = run.cancelPending();
    _hooks.rebuild();
    // This entry belongs to the timer now firing. The id was passed by value, so it stays valid
    // whatever happens to the callback's captures.
    _books.missionRunTimers.erase(systemId);
    // A full pass with the pending mark gone lets the guide and reconnaissance steps see the
    // timeout before the operator is told.
    sync(_hooks.telemetry());
    _hooks.snack(missionRunTimeoutText(pending));
}

// An empty id means all vehicles. However many records change, there is a single redraw at the
// end.
void MissionRunControl::cancelPending(std::optional<int> systemId) {
    bool changed = false;
    for (auto& [id, run] : _books.missionRuns) {
        if (systemId && id != *systemId) continue;
        if (!run.pendingCommand) continue;
        run = run.cancelPending();
        _books.missionRunTimers.erase(id);
        changed = true;
    }
    if (changed) _hooks.rebuild();
}

void MissionRunControl::forgetRefusedCommands(std::optional<int> systemId) {
    // A refused command had no effect: the vehicle later reaching the mode it asked for by
    // other means (the pilot arming in the mission mode) must not count as the run starting.
    for (auto& [id, run] : _books.missionRuns) {
        if (systemId && id != *systemId) continue;
        // Records with a pending command are skipped, so cancelPending has to run first, as it
        // does in onCommandFailure; otherwise the refused command would be kept.
        if (!run.lastCommand || run.pendingCommand) continue;
        run.lastCommand.reset();
    }
}

bool MissionRunControl::syncNeeded(const TelemetryState& previous, const TelemetryState& next) const {
    if (previous.vehicles.sameAs(next.vehicles)) return false;
    for (const auto& [id, run] : _books.missionRuns) {
        // In the start phase only the mode and the armed flag count; in later phases a change in
        // any compared field does. A vehicle still in the start phase whose other fields change
        // needs no pass, unless its track is being recorded.
        if (modeAndArmed(previous, id) != modeAndArmed(next, id)) return true;
        if (run.phase != MissionRunPhase::start && statusChanged(previous, next, id)) return true;
    }
    for (int id : _books.missionTrackVehicles) {
        if (statusChanged(previous, next, id)) return true;
    }
    return false;
}

void MissionRunControl::applyRuns(const TelemetryState& state) {
    // Works on a copy that is stored only if a record changed, so a pass without changes neither
    // writes nor redraws.
    std::map<int, MissionVehicleRun> copy = _books.missionRuns;
    bool changed = false;
    for (auto& [id, run] : copy) {
        const DroneStatus* vehicle = findVehicle(state, id);
        // A vehicle missing from this state keeps its record as it is.
        if (!vehicle) continue;
        MissionVehicleRun next = run.applyStatus(vehicle->flightMode, vehicle->armed);
        if (next == run) continue;
        // The effect has shown, so the timer entry for it is no longer needed.
        if (run.pendingCommand && !next.pendingCommand) _books.missionRunTimers.erase(id);
        run = std::move(next);
        changed = true;
    }
    if (!changed) return;
    _books.missionRuns = std::move(copy);
    _hooks.rebuild();
}

void MissionRunControl::sync(const TelemetryState& state) {
    // Goes first, so that the steps after it find the run records already matching this state.
    applyRuns(state);
    if (recordMissionTracks(_books, state)) _hooks.rebuild();
    if (_hooks.guideSteps) _hooks.guideSteps(state);
    if (_hooks.reconSteps) _hooks.reconSteps(state);
}

void MissionRunControl::onCommandFailure(const Failure& failure) {
    std::optional<int> vehicle;
    // Only these kinds narrow the failure to the vehicle it names. For others the id stays empty,
    // and the steps below apply to all vehicles.
    switch (failure.kind) {
        case FailureKind::CommandDispatch:
        case FailureKind::CommandTargetMismatch:
        case FailureKind::CommandRejected:
            vehicle = failure.systemId;
            break;
        default:
            break;
    }
    cancelPending(vehicle);
    // An unanswered command may still have been carried out; a refused or unsent one was not.
    const bool unanswered =
        failure.kind == FailureKind::CommandRejected && failure.reason == QLatin1String("timeout");
    // After a rejection with reason "timeout" the last command is kept, so a late mode change can
    // still advance the run. After another rejection it is dropped, and the same mode change no
    // longer counts.
    if (!unanswered) forgetRefusedCommands(vehicle);
    bool released = false;
    for (auto& [id, guide] : _books.guides.entries()) {
        if (vehicle && id != *vehicle) continue;
        // Only guides still waiting for an answer are released; one already confirmed flies on.
        if (!guide.awaitingResult) continue;
        guide.flying = false;
        guide.awaitingResult = false;
        released = true;
    }
    if (released) _hooks.rebuild();
    _hooks.snack(missionRunFailureMessage(failure));
}

bool MissionRunControl::commandStillAddressedTo(int systemId) {
    // The qualifier is needed because, inside the class, this member's name hides the free
    // function.
    return kestrix::commandStillAddressedTo(_hooks.telemetry(), systemId, _hooks.snack);
}

}  // namespace kestrix
