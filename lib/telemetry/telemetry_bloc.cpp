/*
 * Keeps the telemetry state of the vehicles, keyed by system id, and follows the commands sent to
 * them. Streams and the periodic tick only add events; the handlers registered in the constructor
 * turn each event into a new state. Telemetry and flight-mode reports feed the same vehicle entry,
 * and a second link using the same system id is held off until the first vehicle is offline or its
 * link has closed. A tracked command waits in pendingCommands, or in ackBusySince when the core is
 * still busy, until an acknowledgement or the tick ends the wait.
 */
#include "telemetry/telemetry_bloc.h"

#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

namespace kestrix {

Q_LOGGING_CATEGORY(lcTelemetryVehicles, "telemetry.vehicles")

namespace {

using std::chrono::microseconds;

// Ages are measured from the last sign of life: online up to 3 s, stale up to 6 s, offline beyond
// that.
constexpr microseconds kStaleAfter{3'000'000};
constexpr microseconds kOfflineAfter{6'000'000};
// Counted from the sending of a command or from its latest progress report, whichever is later.
constexpr microseconds kAckTimeout{8'000'000};
constexpr Clock::Duration kTickInterval{1000};
// Records of a closed link that were already on their way arrive within this.
constexpr Clock::Duration kLateRecords{1000};

// The text a core reports with its busy status while a vehicle's earlier command still waits.
const QString kStillWaitingForAck = QStringLiteral("still waiting for COMMAND_ACK");

// Commands whose acknowledgement is tracked; mission-run commands count as done by their
// effect on the vehicle's mode, which the flight view watches.
bool isTracked(MissionRunCommand command) {
    switch (command) {
        case MissionRunCommand::arm:
        case MissionRunCommand::disarm:
        case MissionRunCommand::takeoff:
        case MissionRunCommand::land:
        case MissionRunCommand::changeSpeed:
            return true;
        // These get no pending entry, so the tick never times them out and they do not block the
        // next command.
        default:
            return false;
    }
}

VehicleFreshness freshnessForAge(microseconds age) {
    // The larger limit is tested first, since an age of 7 s exceeds both. An age of exactly 3 s is
    // still online.
    if (age > kOfflineAfter) return VehicleFreshness::offline;
    if (age > kStaleAfter) return VehicleFreshness::stale;
    return VehicleFreshness::online;
}

// What a flight-mode report makes of a vehicle never heard before.
DroneStatus placeholderFor(const FlightModeUpdate& update) {
    DroneStatus status;
    status.systemId = update.systemId;
    status.linkId = update.linkId;
    return status;
}

}  // namespace

TelemetryBloc::TelemetryBloc(std::shared_ptr<GetTelemetryStream> getTelemetryStream,
                             std::shared_ptr<GetFlightModeStream> getFlightModeStream,
                             std::shared_ptr<SetFlightMode> setFlightMode,
                             std::shared_ptr<SendMissionRun> sendMissionRun,
                             std::shared_ptr<GetMissionRunAckStream> getMissionRunAckStream, Clock& clock)
    : Bloc(TelemetryState{}),
      _getTelemetryStream(std::move(getTelemetryStream)),
      _getFlightModeStream(std::move(getFlightModeStream)),
      _setFlightMode(std::move(setFlightMode)),
      _sendMissionRun(std::move(sendMissionRun)),
      _getMissionRunAckStream(std::move(getMissionRunAckStream)),
      _clock(clock) {
    // Only the handlers are set up here; no stream is opened and no tick runs until
    // TelemetrySubscriptionRequested arrives.
    on<TelemetrySubscriptionRequested>(&TelemetryBloc::onSubscriptionRequested);
    on<TelemetryVehicleSelected>(&TelemetryBloc::onVehicleSelected);
    on<TelemetryFlightModeRequested>(&TelemetryBloc::onFlightModeRequested);
    on<TelemetryMissionRunRequested>(&TelemetryBloc::onMissionRunRequested);
    on<TelemetryReceived>(&TelemetryBloc::onReceived);
    on<TelemetryFailed>(&TelemetryBloc::onFailed);
    on<TelemetryFlightModeReceived>(&TelemetryBloc::onFlightModeReceived);
    on<TelemetryMissionRunAckReceived>(&TelemetryBloc::onMissionRunAckReceived);
    on<TelemetryFreshnessTicked>(&TelemetryBloc::onFreshnessTicked);
    on<TelemetryLinkClosed>(&TelemetryBloc::onLinkClosed);
}

// Covers a bloc destroyed without close(). After close() the cancels simply run a second time.
TelemetryBloc::~TelemetryBloc() { unsubscribe(); }

void TelemetryBloc::close() {
    // The callbacks capture this and add events, so they are cut off before the base class closes.
    unsubscribe();
    Bloc::close();
}

void TelemetryBloc::unsubscribe() {
    _tick.cancel();
    _flightModeSubscription.cancel();
    _telemetrySubscription.cancel();
    _ackSubscription.cancel();
}

void TelemetryBloc::onSubscriptionRequested(const TelemetrySubscriptionRequested&,
                                            Emitter<TelemetryState> emitter) {
    // The telemetry stream is the one that must open: if it fails, nothing is subscribed and the
    // tick is not started.
    Result<Stream<DroneStatus>> telemetry = _getTelemetryStream->call();
    if (!telemetry) {
        TelemetryState next = emitter.state();
        next.status = TelemetryStatus::failed;
        next.failure = telemetry.error();
        emitter(std::move(next));
        return;
    }
    TelemetryState waiting = emitter.state();
    waiting.status = TelemetryStatus::waiting;
    waiting.failure.reset();
    emitter(std::move(waiting));

    Result<Stream<FlightModeUpdate>> flightModes = _getFlightModeStream->call();
    // Reported as an event while the subscription goes on: telemetry still flows without flight
    // modes, and its next record clears the failure again.
    if (!flightModes) add(TelemetryFailed{flightModes.error()});
    Result<Stream<MissionRunAck>> acks = _getMissionRunAckStream->call();
    // Without acknowledgements commands are sent untracked.
    if (!acks) _acksAvailable = false;

    if (acks) {
        // Errors of this stream are dropped. A tracked command that gets no answer because of them
        // still ends through the tick after 8 s.
        _ackSubscription =
            acks->listen([this](const MissionRunAck& ack) { add(TelemetryMissionRunAckReceived{ack}); },
                         [](std::exception_ptr) {});
    }
    _telemetrySubscription =
        telemetry->listen([this](const DroneStatus& status) { add(TelemetryReceived{status}); },
                          [this](std::exception_ptr error) { add(TelemetryFailed{failureOf(error)}); });
    if (flightModes) {
        _flightModeSubscription = flightModes->listen(
            [this](const FlightModeUpdate& update) { add(TelemetryFlightModeReceived{update}); },
            [this](std::exception_ptr error) { add(TelemetryFailed{failureOf(error)}); });
    }
    // The tick is the only thing that notices silence: without it no vehicle would turn stale and
    // no unanswered command would expire here.
    _tick = _clock.periodic(kTickInterval, [this] { add(TelemetryFreshnessTicked{}); });
}

void TelemetryBloc::onVehicleSelected(const TelemetryVehicleSelected& event,
                                      Emitter<TelemetryState> emitter) {
    // A system id that is not in the table is ignored, so the selection keeps naming a known
    // vehicle.
    if (!emitter.state().vehicles.contains(event.systemId)) return;
    TelemetryState next = emitter.state();
    next.selectedSystemId = event.systemId;
    emitter(std::move(next));
}

// For link 2 and system 5 the text reads "confirmed target link 2 system 5 is not the selected
// vehicle", or "a tracked vehicle" for a deferred command.
Failure TelemetryBloc::targetMismatch(int linkId, int systemId, bool deferred) {
    const QString message = QStringLiteral("confirmed target link %1 system %2 is not %3 vehicle")
                                .arg(linkId)
                                .arg(systemId)
                                .arg(deferred ? QStringLiteral("a tracked") : QStringLiteral("the selected"));
    return Failure::commandTargetMismatch(message, systemId, nextSerial());
}

// The event is taken by value because the coroutine is suspended during the call and needs its own
// copy.
QCoro::Task<void> TelemetryBloc::onFlightModeRequested(TelemetryFlightModeRequested event,
                                                       Emitter<TelemetryState> emitter) {
    const DroneStatus* target = emitter.state().selected();
    // Link and system id must both match: the selection may have changed, or another vehicle may
    // have taken over the id, since the user confirmed the target.
    if (!target || target->linkId != event.linkId || target->systemId != event.systemId) {
        TelemetryState next = emitter.state();
        next.missionCommandFailure = targetMismatch(event.linkId, event.systemId, false);
        emitter(std::move(next));
        co_return;
    }
    const auto& modes = target->availableModes;
    // A mode the vehicle does not offer is dropped without a failure or a new state.
    if (std::find(modes.begin(), modes.end(), event.mode) == modes.end()) co_return;

    TelemetryState sending = emitter.state();
    sending.modeChangeInProgress = true;
    sending.modeChangeFailure.reset();
    emitter(std::move(sending));

    SetFlightModeParams params{event.linkId, event.systemId, std::move(event.mode)};
    // The local copy keeps the use case alive across the suspension, even if this bloc is
    // destroyed meanwhile.
    std::shared_ptr<SetFlightMode> setFlightMode = _setFlightMode;
    const Result<void> result = co_await setFlightMode->call(std::move(params));
    if (emitter.isDone()) co_return;

    // The state is read again after the wait, so what other events changed in between is kept.
    TelemetryState next = emitter.state();
    next.modeChangeInProgress = false;
    if (result) {
        next.modeChangeFailure.reset();
    } else {
        next.modeChangeFailure = result.error();
    }
    emitter(std::move(next));
}

QCoro::Task<void> TelemetryBloc::onMissionRunRequested(TelemetryMissionRunRequested event,
                                                       Emitter<TelemetryState> emitter) {
    const int n = event.systemId;
    {
        // The block keeps this reference and the target pointer from being used after the emits
        // and the wait below, which can replace the state they point into.
        const TelemetryState& current = emitter.state();
        // A deferred command may go to any vehicle in the table; an immediate one only to the
        // selected vehicle.
        const DroneStatus* target = event.deferred ? current.vehicles.find(n) : current.selected();
        if (!target || target->linkId != event.linkId || target->systemId != n) {
            TelemetryState next = current;
            next.missionCommandFailure = targetMismatch(event.linkId, n, event.deferred);
            emitter(std::move(next));
            co_return;
        }
        // One outstanding command per vehicle.
        if (current.pendingCommands.contains(n) || current.ackBusySince.contains(n)) co_return;
    }
    // A new command starts a new wait: an old mark would make the core's time-out for this command
    // look already reported.
    _reportedTimeouts.erase(n);
    if (_acksAvailable && isTracked(event.command)) {
        // The entry is emitted before the command is sent, so an acknowledgement that arrives
        // before the send returns finds it.
        TelemetryState next = emitter.state();
        next.pendingCommands =
            next.pendingCommands.with(n, PendingFlightCommand{event.command, _clock.now()});
        emitter(std::move(next));
    }

    SendMissionRunParams params{event.linkId,   n,          event.command, event.latitude, event.longitude,
                                event.altitude, event.speed};
    std::shared_ptr<SendMissionRun> sendMissionRun = _sendMissionRun;
    const Result<void> result = co_await sendMissionRun->call(params);
    // Checked before any member or state is touched again.
    if (emitter.isDone()) co_return;

    TelemetryState next = emitter.state();
    if (result) {
        next.missionCommandFailure.reset();
        emitter(std::move(next));
        co_return;
    }
    const Failure& failure = result.error();
    // The core's busy status has no failure kind of its own, so it is recognised by a Link failure
    // carrying this text.
    const bool coreStillWaiting =
        _acksAvailable && failure.kind == FailureKind::Link && failure.message.contains(kStillWaitingForAck);
    if (coreStillWaiting) {
        _reportedTimeouts.erase(n);
        // The vehicle stays blocked for new commands until an answer arrives or another 8 s pass.
        next.ackBusySince = next.ackBusySince.with(n, _clock.now());
    } else {
        next.ackBusySince = next.ackBusySince.without(n);
    }
    // This command was not sent, so no acknowledgement is awaited for it; a busy core is covered
    // by ackBusySince alone.
    next.pendingCommands = next.pendingCommands.without(n);
    next.missionCommandFailure = Failure::commandDispatch(failure, n, nextSerial());
    emitter(std::move(next));
}

// Decides what happens when a system id in the table is heard on another link. True means the
// newcomer is to be ignored; false means it may replace the tabled vehicle, which needs that
// vehicle to be offline or its link closed. A stale vehicle still keeps its place.
bool TelemetryBloc::ignoreClash(const TelemetryState& state, const DroneStatus& tabled, int linkId) {
    const int n = tabled.systemId;
    const bool linkClosed = _released.contains(n);
    if (!linkClosed && state.freshnessOf(n) != VehicleFreshness::offline) {
        // Each pair of link and system id is logged once, since the clash comes back with every
        // record.
        if (_loggedClashes.insert({linkId, n}).second) {
            qCWarning(lcTelemetryVehicles).nospace()
                << "system id " << n << " heard on link " << linkId
                << " is already used by the vehicle on link " << tabled.linkId << "; ignoring link " << linkId
                << " for it while that vehicle is online";
        }
        return true;
    }
    qCInfo(lcTelemetryVehicles).nospace()
        << "vehicle " << n << " on link " << tabled.linkId << (linkClosed ? " was closed" : " is offline")
        << "; the vehicle on link " << linkId << " takes its place";
    // After a takeover the roles are new, so a later clash over this id is logged again.
    std::erase_if(_loggedClashes, [n](const auto& clash) { return clash.second == n; });
    return false;
}

void TelemetryBloc::onReceived(const TelemetryReceived& event, Emitter<TelemetryState> emitter) {
    const TelemetryState& current = emitter.state();
    DroneStatus status = event.status;
    const int n = status.systemId;
    const DroneStatus* previous = current.vehicles.find(n);
    const bool takeover = previous && previous->linkId != status.linkId;
    // An ignored record leaves the state as it was, so it cannot keep the tabled vehicle online.
    if (takeover && ignoreClash(current, *previous, status.linkId)) return;
    keepOrEndRelease(n, takeover);

    // Telemetry carries no mode information: the last flight-mode report stays in force.
    if (previous && !takeover && status.flightMode == kNoFlightMode) {
        status = status.copyWith(previous->autopilot, previous->availableModes, previous->flightMode);
    }
    // The newcomer must not inherit the old vehicle's modes. It gets the report held for its own
    // link while it was being ignored, if there is one.
    if (takeover && status.flightMode == kNoFlightMode) {
        const auto held = _heldModeReports.find({status.linkId, n});
        if (held != _heldModeReports.end()) {
            const FlightModeUpdate& report = held->second;
            status = status.copyWith(report.autopilot, report.availableModes, report.flightMode);
        }
    }
    // Erased only after the lookup above, which still needs the entry. Reports held for this id
    // from other links go too.
    if (takeover) std::erase_if(_heldModeReports, [n](const auto& entry) { return entry.first.second == n; });
    // A repeated timestamp is no sign of life: the record is stored, but a vehicle that keeps
    // sending the same timestamp turns stale after 3 s.
    const bool changed = !previous || takeover || previous->timestamp != status.timestamp;

    TelemetryState next = current;
    next.vehicles = current.vehicles.with(n, std::move(status));
    if (changed) {
        next.lastSeenAt = current.lastSeenAt.with(n, _clock.now());
        // Written only on a real change, so the freshness map keeps its identity and sameAs()
        // stays true for listeners.
        if (current.freshnessOf(n) != VehicleFreshness::online) {
            next.freshness = current.freshness.with(n, VehicleFreshness::online);
        }
    }
    // The first vehicle heard becomes the selected one; later vehicles do not take the selection
    // over.
    if (!next.selectedSystemId) next.selectedSystemId = n;
    next.status = TelemetryStatus::streaming;
    next.failure.reset();
    emitter(std::move(next));
}

void TelemetryBloc::onFailed(const TelemetryFailed& event, Emitter<TelemetryState> emitter) {
    // The vehicles stay in the state; only the status and the failure change.
    TelemetryState next = emitter.state();
    next.status = TelemetryStatus::failed;
    next.failure = event.failure;
    emitter(std::move(next));
}

void TelemetryBloc::onFlightModeReceived(const TelemetryFlightModeReceived& event,
                                         Emitter<TelemetryState> emitter) {
    const TelemetryState& current = emitter.state();
    const FlightModeUpdate& update = event.update;
    const int n = update.systemId;
    const DroneStatus* existing = current.vehicles.find(n);
    const bool takeover = existing && existing->linkId != update.linkId;
    if (takeover && ignoreClash(current, *existing, update.linkId)) {
        // The ignored vehicle's report is kept for the moment it takes the place, because its
        // telemetry carries no mode.
        FlightModeUpdate held = update;
        const auto known = _heldModeReports.find({update.linkId, n});
        // A report may come without a mode list; the list from the earlier held report is then
        // carried over.
        if (held.availableModes.empty() && known != _heldModeReports.end())
            held.availableModes = known->second.availableModes;
        _heldModeReports.insert_or_assign({update.linkId, n}, std::move(held));
        return;
    }
    if (takeover) std::erase_if(_heldModeReports, [n](const auto& entry) { return entry.first.second == n; });
    keepOrEndRelease(n, takeover);

    // On a takeover the entry starts from a placeholder, so the new vehicle does not show the
    // position or other data of the old one.
    const DroneStatus base = existing && !takeover ? *existing : placeholderFor(update);
    // An empty list means the report named no modes, and the known ones stay.
    std::vector<FlightModeChoice> modes =
        update.availableModes.empty() ? base.availableModes : update.availableModes;

    TelemetryState next = current;
    next.vehicles =
        current.vehicles.with(n, base.copyWith(update.autopilot, std::move(modes), update.flightMode));
    if (takeover) {
        // A different vehicle now holds the entry: it was heard just now.
        next.lastSeenAt = current.lastSeenAt.with(n, _clock.now());
        next.freshness = current.freshness.with(n, VehicleFreshness::online);
    } else if (!current.lastSeenAt.contains(n)) {
        // Gives a vehicle known only from mode reports a starting time, so the tick can age it.
        // Later mode reports on the same link do not renew this time; telemetry does.
        next.lastSeenAt = current.lastSeenAt.with(n, _clock.now());
    }
    if (!next.selectedSystemId) next.selectedSystemId = n;
    next.failure.reset();
    emitter(std::move(next));
}

void TelemetryBloc::onMissionRunAckReceived(const TelemetryMissionRunAckReceived& event,
                                            Emitter<TelemetryState> emitter) {
    const TelemetryState& current = emitter.state();
    const MissionRunAck& ack = event.ack;
    const int n = ack.systemId;
    // An answer from another vehicle with the same system id is not about our command.
    if (const DroneStatus* tabled = current.vehicles.find(n); tabled && tabled->linkId != ack.linkId) return;

    const PendingFlightCommand* pending = current.pendingCommands.find(n);
    // The command is compared too, so a late answer to an earlier command does not end the current
    // wait.
    const bool matches = pending && pending->command == ack.command;
    // In the busy wait the outstanding command is not known here, so progress or acceptance of any
    // command from this vehicle counts.
    const bool busy = current.ackBusySince.contains(n);
    TelemetryState next = current;

    switch (ack.result) {
        case MissionRunAckResult::inProgress:
            // A vehicle that keeps reporting progress is never timed out.
            if (!matches && !busy) return;
            if (matches)
                next.pendingCommands = current.pendingCommands.with(n, {pending->command, _clock.now()});
            // Restarts the 8 s: with progress at 7 s, the wait runs until 15 s after the start.
            if (busy) next.ackBusySince = current.ackBusySince.with(n, _clock.now());
            emitter(std::move(next));
            return;
        case MissionRunAckResult::accepted:
            // Acceptance of an untracked command, such as start, changes nothing here.
            if (!matches && !busy) return;
            if (matches) {
                next.pendingCommands = current.pendingCommands.without(n);
                // Feedback is given only for the command that was pending, not for one that merely
                // ended a busy wait.
                next.commandFeedback =
                    CommandAckFeedback{n, ack.command, MissionRunAckResult::accepted, nextSerial()};
            }
            if (busy) next.ackBusySince = current.ackBusySince.without(n);
            emitter(std::move(next));
            return;
        case MissionRunAckResult::timeout:
            if (!matches && !busy) {
                // The tick has reported this vehicle's time-out already.
                if (_reportedTimeouts.erase(n) > 0) return;
                const auto& failure = current.missionCommandFailure;
                // With no mark left, a time-out of this vehicle that is still shown is not
                // reported a second time.
                if (failure && failure->kind == FailureKind::CommandRejected &&
                    failure->reason == QStringLiteral("timeout") && failure->systemId == n) {
                    return;
                }
            }
            break;
        default:
            break;
    }

    // A rejection is reported even when nothing was waiting, because untracked commands can be
    // rejected too. A pending entry for a different command stays.
    if (matches) next.pendingCommands = current.pendingCommands.without(n);
    if (busy) next.ackBusySince = current.ackBusySince.without(n);
    const QString result = missionRunAckResultName(ack.result);
    next.missionCommandFailure = Failure::commandRejected(
        QStringLiteral("vehicle %1 rejected %2: %3").arg(n).arg(missionRunCommandName(ack.command), result),
        result, n, nextSerial());
    emitter(std::move(next));
}

// Works out the freshness of the vehicles and ends waits that are too old. The loops read the
// current state and write to next, so the maps they walk do not change under them.
void TelemetryBloc::onFreshnessTicked(const TelemetryFreshnessTicked&, Emitter<TelemetryState> emitter) {
    const TelemetryState& current = emitter.state();
    const Clock::TimePoint now = _clock.now();
    const auto age = [now](Clock::TimePoint since) {
        return std::chrono::duration_cast<microseconds>(now - since);
    };

    TelemetryState next = current;
    bool changed = false;
    for (const auto& [n, seenAt] : current.lastSeenAt) {
        const VehicleFreshness level = freshnessForAge(age(seenAt));
        if (level != current.freshnessOf(n)) {
            next.freshness = next.freshness.with(n, level);
            changed = true;
        }
    }
    std::vector<int> expired;
    for (const auto& [n, command] : current.pendingCommands) {
        // Reaching 8 s exactly already counts as expired, unlike the freshness limits, which must
        // be exceeded.
        if (age(command.sentAt) >= kAckTimeout) {
            next.pendingCommands = next.pendingCommands.without(n);
            expired.push_back(n);
        }
    }
    for (const auto& [n, since] : current.ackBusySince) {
        if (age(since) >= kAckTimeout) {
            next.ackBusySince = next.ackBusySince.without(n);
            expired.push_back(n);
        }
    }
    // A tick that finds nothing new emits nothing, so listeners are not woken at every interval.
    if (!changed && expired.empty()) return;
    if (expired.empty()) {
        emitter(std::move(next));
        return;
    }
    // One state per vehicle timed out, so each failure is seen; the last one stays.
    std::set<int> reported;
    for (int n : expired) {
        // A vehicle found in both waiting maps is reported once.
        if (!reported.insert(n).second) continue;
        // Lets the acknowledgement handler drop the core's own time-out if it arrives later.
        _reportedTimeouts.insert(n);
        next.missionCommandFailure =
            Failure::commandRejected(QStringLiteral("vehicle %1 command was not acknowledged").arg(n),
                                     QStringLiteral("timeout"), n, nextSerial());
        // next is copied, not moved, because the following vehicle builds on it. The first of
        // these states already carries all freshness changes and removed waits.
        emitter(next);
    }
}

// The vehicles stay in the table and are only marked as released, so the same system id on another
// link can take over at once instead of after the 6 s to offline. Mode reports held for the closed
// link are dropped.
void TelemetryBloc::onLinkClosed(const TelemetryLinkClosed& event, Emitter<TelemetryState> emitter) {
    for (const auto& [n, status] : emitter.state().vehicles)
        if (status.linkId == event.linkId) _released.insert_or_assign(n, _clock.now());
    std::erase_if(_heldModeReports, [&event](const auto& entry) { return entry.first.first == event.linkId; });
}

// Called for each record that is not ignored. A takeover ends the release, and so does a record on
// the tabled link later than kLateRecords after the closing, which shows that the vehicle is back.
void TelemetryBloc::keepOrEndRelease(int systemId, bool takeover) {
    const auto released = _released.find(systemId);
    if (released == _released.end()) return;
    // An earlier record on that link was still on its way when the link closed, so the mark stays
    // and another link can still take over.
    if (takeover || _clock.now() - released->second > kLateRecords) _released.erase(released);
}

}  // namespace kestrix
