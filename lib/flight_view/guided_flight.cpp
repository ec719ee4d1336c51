/*
 * Takes a vehicle's guide from a tapped point through confirmation and sending to arrival, as an
 * entry in the shared table `_bookkeeping.guides`. Taps and cancels edit the entry; onGuideFly
 * asks the operator, marks it flying and either sends the command or leaves it waiting for the
 * climb. sync then works from a telemetry state: it clears awaited results, sends guides whose
 * climb is done and removes those that have arrived. Commands leave through sendGuide as events on
 * the telemetry holder, after the table has been updated and rebuild() called.
 */
#include "flight_view/guided_flight.h"

#include <QStringList>
#include <cmath>

#include "flight_view/dangerous_command_dialog.h"
#include "flight_view/flight_commands.h"
#include "mission/geodesy.h"

namespace kestrix {

namespace {

// The match is exact and case-sensitive: "GUIDED" counts, "Guided" does not. A mode outside the
// list leaves the guide awaiting its result.
bool reportsGuideResult(const QString& mode) {
    static const QStringList modes{"HOLD", "LOITER", "GUIDE", "GUIDED", "QLOITER", "POSHOLD"};
    return modes.contains(mode);
}

}  // namespace

QString guideWithoutPositionText() { return QStringLiteral("尚未收到機體位置，無法飛往引導點"); }

GuidedFlight::GuidedFlight(std::shared_ptr<TelemetryHolder> telemetry, FlightViewBookkeeping& bookkeeping,
                           FlightCommands& commands, QWidget* dialogParent, GuidedFlightHooks hooks)
    : _telemetry(std::move(telemetry)),
      _bookkeeping(bookkeeping),
      _commands(commands),
      _dialogParent(dialogParent),
      _hooks(std::move(hooks)) {}

// The hook is optional; without it the table still changes, but no redraw is requested from here.
void GuidedFlight::rebuild() {
    if (_commands.hooks().rebuild) _commands.hooks().rebuild();
}

// The three grounds are tried in turn, and one is enough: a mission track, an armed vehicle, or a
// run that has left the start phase. The last can hold even for a vehicle absent from the state.
bool GuidedFlight::guideFlyAllowed(const TelemetryState& state, int systemId) const {
    if (_bookkeeping.missionTrackVehicles.contains(systemId)) return true;
    const DroneStatus* status = state.vehicles.find(systemId);
    if (status && status->armed) return true;
    return _bookkeeping.runOf(systemId).phase != MissionRunPhase::start;
}

// Planning overrides all other grounds. An unset `planning` hook counts as not planning, and an
// unset `reconAllowed` hook as not allowed. A vehicle that may not fly to a point can still get
// one for reconnaissance.
bool GuidedFlight::guideEnabledFor(const TelemetryState& state) const {
    if (!state.selectedSystemId) return false;
    if (_hooks.planning && _hooks.planning()) return false;
    if (guideFlyAllowed(state, *state.selectedSystemId)) return true;
    const DroneStatus* status = state.vehicles.find(*state.selectedSystemId);
    return status && _hooks.reconAllowed && _hooks.reconAllowed(*status);
}

// Builds the discs in drawing order: other vehicles' flying guides in table order, then the
// selected vehicle's guide, so that it is drawn last. Pending points of unselected vehicles are
// left out. The entry pointers stay valid because the table is not changed here.
std::vector<GuideDisc> GuidedFlight::guideDiscs(const TelemetryState& state) const {
    const std::optional<int> selected = state.selectedSystemId;
    std::vector<const GuideTable::Entry*> order;
    const GuideTable::Entry* selectedEntry = nullptr;
    for (const GuideTable::Entry& entry : _bookkeeping.guides.entries()) {
        // With nothing selected the empty optional equals no id, so just the flying guides are
        // collected.
        if (entry.first == selected) {
            selectedEntry = &entry;
        } else if (entry.second.flying) {
            order.push_back(&entry);
        }
    }
    if (selectedEntry) order.push_back(selectedEntry);

    // Ids are shown once the state holds at least two vehicles; with one there is nothing to tell
    // apart.
    const bool labelled = state.vehicles.size() > 1;
    std::vector<GuideDisc> discs;
    for (const GuideTable::Entry* entry : order) {
        const int id = entry->first;
        const VehicleGuide& guide = entry->second;
        const std::optional<QString> label =
            labelled ? std::optional<QString>(QString::number(id)) : std::nullopt;
        const DroneStatus* status = state.vehicles.find(id);
        // Reconnaissance is offered on a pending point, not on the target of a flight under way.
        const bool canRecon =
            !guide.flying && status && _hooks.reconAllowed ? _hooks.reconAllowed(*status) : false;
        discs.push_back(
            GuideDisc{guideFlyAllowed(state, id), canRecon, false, label, guide.point, !guide.flying, id});
        // While the selected vehicle flies to A and the operator taps B, this gives two discs: A
        // without a menu, then B with one.
        if (id == selected && guide.nextPoint) {
            discs.push_back(GuideDisc{true, false, true, label, *guide.nextPoint, true, id});
        }
    }
    return discs;
}

// Tells whether `point` is still the one awaiting the operator's decision. A next point takes
// precedence over the guide's own point, and a flying guide without a next point has nothing to
// confirm. onGuideFly asks both before and after its dialog, since a tap in between can move the
// point.
bool GuidedFlight::guideMenuPointIs(int systemId, const GeoCoordinate& point) const {
    const VehicleGuide* guide = _bookkeeping.guides.find(systemId);
    if (!guide) return false;
    if (guide->nextPoint) return *guide->nextPoint == point;
    if (guide->flying) return false;
    return guide->point == point;
}

// A tap never redirects a flight by itself. With no guide it creates a pending one, a pending one
// is moved, and during a flight the tap is kept as `nextPoint`, replacing an earlier one, until it
// is confirmed.
void GuidedFlight::onGuideMapTap(const GeoCoordinate& point) {
    const std::optional<int> selected = _telemetry->state().selectedSystemId;
    if (!selected) return;
    VehicleGuide* guide = _bookkeeping.guides.find(*selected);
    if (!guide) {
        _bookkeeping.guides.put(*selected, VehicleGuide{.point = point});
    } else if (guide->flying) {
        guide->nextPoint = point;
    } else {
        guide->point = point;
    }
    rebuild();
}

// Withdraws the newest decision first: with a next point, only that is dropped and the current
// flight stays in the table. Otherwise the whole entry goes.
void GuidedFlight::onGuideCancel(int systemId) {
    VehicleGuide* guide = _bookkeeping.guides.find(systemId);
    if (!guide) return;
    if (guide->nextPoint) {
        guide->nextPoint.reset();
    } else {
        _bookkeeping.guides.remove(systemId);
    }
    rebuild();
}

// Checks the request, asks the operator, then checks again, because selection, link, point and
// pending acknowledgements can all change while the dialog is open. Pointers obtained before the
// dialog are not reused after it; only the copied `point` and the id carry over.
QCoro::Task<void> GuidedFlight::onGuideFly(int systemId) {
    // Holding a copy of the token keeps the flag readable after the dialog without going through
    // `this`.
    const std::shared_ptr<const bool> shown = _commands.shownToken();
    const VehicleGuide* guide = _bookkeeping.guides.find(systemId);
    if (!guide) co_return;
    // A next point wins. For a flying guide without one this yields the current target, which
    // guideMenuPointIs then rejects.
    const GeoCoordinate point = guide->nextPoint.value_or(guide->point);
    const DroneStatus* vehicle = _telemetry->state().selected();
    if (!vehicle || vehicle->systemId != systemId || !guideMenuPointIs(systemId, point) ||
        _commands.ackPending(systemId)) {
        co_return;
    }
    // Without a position there is no altitude to fly at, unless the guide waits for a climb or
    // continues a guided flight; the vehicle is never sent to 0 m by default.
    const bool climbTarget = _bookkeeping.takeoffAltitudes.contains(systemId);
    const bool guidedAltitude = _bookkeeping.guidingVehicle(systemId) && guide->altitudeM;
    if (!vehicle->position && !climbTarget && !guidedAltitude) {
        if (_commands.hooks().snack) _commands.hooks().snack(guideWithoutPositionText());
        co_return;
    }

    const QString question = QStringLiteral("要讓 #%1 號機飛往 ").arg(systemId) +
                             QString::number(point.latitude, 'f', 5) + QStringLiteral(", ") +
                             QString::number(point.longitude, 'f', 5) + QStringLiteral(" 嗎？");
    const bool confirmed =
        co_await showDangerousCommandDialog(_dialogParent, question, QStringLiteral("飛往引導點"));
    // The token is tested first, before any member is touched, as the screen may have gone while
    // the dialog was open.
    if (!*shown || !confirmed) co_return;
    if (!_commands.commandStillAddressedTo(systemId)) co_return;
    vehicle = _telemetry->state().selected();
    if (!vehicle || vehicle->systemId != systemId || _commands.ackPending(systemId) ||
        !guideMenuPointIs(systemId, point)) {
        co_return;
    }

    const MissionVehicleRun run = _bookkeeping.runOf(systemId);
    // A paused run with no command already pending is the case in which the guide also starts a
    // pending mission command, below.
    const bool missionPause = run.phase == MissionRunPhase::pause && !run.pendingCommand;
    const auto takeoff = _bookkeeping.takeoffAltitudes.find(systemId);
    // Holds the command back while a take-off is recorded and the vehicle is too low or has no
    // position. With a take-off altitude of 20 m, 18.4 m still waits and 18.5 m is sent at once.
    const bool climbFirst =
        takeoff != _bookkeeping.takeoffAltitudes.end() &&
        (!vehicle->position || vehicle->position->altitude < takeoff->second - kClimbToleranceM);
    // The altitude comes from the first source that has one: the take-off altitude during a climb,
    // the altitude of the flight under way, then the reported altitude. Keeping the flight's own
    // altitude stops a change of target from picking up a momentary height.
    std::optional<double> altitude;
    if (climbFirst) {
        altitude = takeoff->second;
    } else if (const VehicleGuide* current = _bookkeeping.guides.find(systemId); current && current->flying) {
        altitude = current->altitudeM;
    }
    if (!altitude && vehicle->position) altitude = vehicle->position->altitude;
    // The position may have been lost while the dialog was open, so the altitude is tested again
    // before anything is stored.
    if (!altitude) {
        if (_commands.hooks().snack) _commands.hooks().snack(guideWithoutPositionText());
        co_return;
    }

    // Replaces the whole entry, so an accepted next point becomes the target and `nextPoint` is
    // empty again. Exactly one of `awaitingResult` and `waitingForClimb` is set, depending on
    // whether the command goes out now.
    _bookkeeping.guides.put(systemId, VehicleGuide{
                                          .point = point,
                                          .flying = true,
                                          .awaitingResult = !climbFirst,
                                          .waitingForClimb = climbFirst,
                                          .linkId = vehicle->linkId,
                                          .altitudeM = altitude,
                                      });
    // A guide held back for the climb does not touch the mission run, as nothing has been sent
    // yet.
    if (missionPause && !climbFirst)
        _bookkeeping.missionRuns[systemId] = run.beginPending(MissionRunCommand::pause);
    rebuild();

    // sendGuidesAfterClimb takes over from here, using the stored link, point and altitude.
    if (climbFirst) {
        if (_commands.hooks().snack) {
            _commands.hooks().snack(QStringLiteral("#%1 號機爬升到 ").arg(systemId) +
                                    QString::number(*altitude, 'f', 0) + QStringLiteral(" m 後再飛往引導點"));
        }
        co_return;
    }
    sendGuide(vehicle->linkId, systemId, point, *altitude);
    if (missionPause && _commands.hooks().armMissionRunTimer) _commands.hooks().armMissionRunTimer(systemId);
}

void GuidedFlight::sendGuide(int linkId, int systemId, const GeoCoordinate& point, double altitude,
                             bool deferred) {
    _telemetry->add(TelemetryMissionRunRequested{.command = MissionRunCommand::guide,
                                                 .linkId = linkId,
                                                 .systemId = systemId,
                                                 .latitude = point.latitude,
                                                 .longitude = point.longitude,
                                                 .altitude = altitude,
                                                 .speed = 0.0,
                                                 .deferred = deferred});
}

// Clears the waiting flag and nothing else: the guide keeps flying until releaseGuideIfArrived
// removes it.
void GuidedFlight::noteGuideResult(const TelemetryState& state) {
    for (GuideTable::Entry& entry : _bookkeeping.guides.entries()) {
        if (!entry.second.awaitingResult) continue;
        const DroneStatus* status = state.vehicles.find(entry.first);
        if (status && reportsGuideResult(status->flightMode)) entry.second.awaitingResult = false;
    }
}

// Works in two stages: it first sorts the recorded take-offs into dropped and ready guides, then
// changes the table, rebuilds and sends. The copies in `Send` mean that no pointer into the table
// is needed once the entries start to change.
void GuidedFlight::sendGuidesAfterClimb(const TelemetryState& state) {
    struct Send {
        int systemId;
        int linkId;
        GeoCoordinate point;
        double altitude;
    };
    std::vector<int> dropped;
    std::vector<Send> sends;
    // The ids are copied because the loop erases from the map it would otherwise be iterating.
    std::vector<int> ids;
    for (const auto& [id, altitude] : _bookkeeping.takeoffAltitudes) ids.push_back(id);
    for (int id : ids) {
        const double takeoffAltitude = _bookkeeping.takeoffAltitudes.at(id);
        const DroneStatus* status = state.vehicles.find(id);
        const VehicleGuide* guide = _bookkeeping.guides.find(id);
        const bool waiting = guide && guide->waitingForClimb;
        // The take-off is over if the vehicle has vanished or disarmed. A waiting guide is also
        // dropped when the link differs from the one it was confirmed on, so the command does not
        // go out over another link.
        if (!status || !status->armed || (waiting && guide->linkId != status->linkId)) {
            _bookkeeping.takeoffAltitudes.erase(id);
            if (waiting) dropped.push_back(id);
            continue;
        }
        // Without a position the climb cannot be judged, so the record stays for a later state.
        if (!status->position) continue;
        if (status->position->altitude < takeoffAltitude - kClimbToleranceM) continue;
        // The record goes even when no guide was waiting; a later guide then uses the reported
        // altitude.
        _bookkeeping.takeoffAltitudes.erase(id);
        if (waiting) {
            sends.push_back(Send{id, guide->linkId.value_or(status->linkId), guide->point,
                                 guide->altitudeM.value_or(takeoffAltitude)});
        }
    }
    if (dropped.empty() && sends.empty()) return;
    if (!*_commands.shownToken()) return;
    for (int id : dropped) _bookkeeping.guides.remove(id);
    for (const Send& send : sends) {
        if (VehicleGuide* guide = _bookkeeping.guides.find(send.systemId)) {
            guide->waitingForClimb = false;
            guide->awaitingResult = true;
        }
    }
    rebuild();
    // Sent after the flags are set and the view rebuilt, and marked as deferred, unlike the
    // command sent straight from onGuideFly.
    for (const Send& send : sends) sendGuide(send.linkId, send.systemId, send.point, send.altitude, true);
}

// Ends flights that have reached their target. A next point is put back as a pending guide at the
// end of the table, so the operator must still confirm it.
void GuidedFlight::releaseGuideIfArrived(const TelemetryState& state) {
    std::vector<int> arrived;
    for (const GuideTable::Entry& entry : _bookkeeping.guides.entries()) {
        const VehicleGuide& guide = entry.second;
        // A guide still waiting for its climb is skipped: taking off within 10 m of the target
        // would otherwise end it before it was sent.
        if (!guide.flying || guide.waitingForClimb) continue;
        const DroneStatus* status = state.vehicles.find(entry.first);
        if (!status || !status->position) continue;
        const double distance = vincentyDistanceM(
            GeoCoordinate{status->position->latitude, status->position->longitude}, guide.point);
        // The distance is rounded to whole metres first, so 10.4 m counts as arrived and 10.6 m
        // does not. A distance that is not finite does not count.
        if (std::isfinite(distance) && std::round(distance) <= kArrivalM) arrived.push_back(entry.first);
    }
    if (arrived.empty() || !*_commands.shownToken()) return;
    for (int id : arrived) {
        // The next point is copied before the removal destroys the entry holding it. The lookup
        // finds an entry because the ids were just taken from the table.
        const std::optional<GeoCoordinate> next = _bookkeeping.guides.find(id)->nextPoint;
        _bookkeeping.guides.remove(id);
        if (next) _bookkeeping.guides.put(id, VehicleGuide{.point = *next});
    }
    rebuild();
}

// Results are noted before new guides are sent. In the other order, a vehicle climbing in GUIDED
// would clear the flag of a command sent in the same pass, though that mode was reported before
// it. Arrival comes last, so a guide just sent can end at once if the vehicle is already there.
void GuidedFlight::sync(const TelemetryState& state) {
    noteGuideResult(state);
    sendGuidesAfterClimb(state);
    releaseGuideIfArrived(state);
}

// Lets a caller skip states that cannot advance a flight. Pending points are ignored, as they do
// not depend on the vehicle's progress.
bool GuidedFlight::guideProgressChanged(const TelemetryState& previous, const TelemetryState& current) const {
    for (const GuideTable::Entry& entry : _bookkeeping.guides.entries()) {
        if (!entry.second.flying) continue;
        const DroneStatus* before = previous.vehicles.find(entry.first);
        const DroneStatus* after = current.vehicles.find(entry.first);
        if (!before || !after) {
            // One missing side means the vehicle appeared or vanished, which is a change; with
            // both missing there is nothing to compare.
            if (before != after) return true;
            continue;
        }
        if (before->position != after->position || before->flightMode != after->flightMode ||
            before->linkId != after->linkId || before->armed != after->armed) {
            return true;
        }
    }
    return false;
}

}  // namespace kestrix
