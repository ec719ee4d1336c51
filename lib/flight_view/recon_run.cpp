/*
 * Takes a vehicle from a tapped guide point to circling it: onReconTap shows a preview, awaits the
 * dialog and requests the upload, and onReconUploaded deals with the answer. An armed vehicle is
 * started at once; for a disarmed one _arming is set, and each sync pass then moves it from mode
 * switch to arming to start. A mission sits in _books.reconUpload until the answer and in
 * _books.recons after acceptance, with _order keeping the sequence that the map loses. Dialogs and
 * timers can come back after this object is gone, so their callbacks check _alive first.
 */
#include "flight_view/recon_run.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "flight_view/flight_command_rules.h"
#include "flight_view/mission_run_control.h"
#include "mission/geodesy.h"

namespace kestrix {

namespace {

// Standoff of the first preview, drawn before the dialog has reported one of its own.
constexpr double kInitialStandoffM = 100.0;
// As long as the run records wait for a mode to show.
constexpr Clock::Duration kModeSwitchWait{5000};
// The autopilots send their reason right after the refusal.
constexpr Clock::Duration kReasonWait{1000};

GeoCoordinate coordinateOf(const GeoPosition& position) { return {position.latitude, position.longitude}; }

}  // namespace

std::optional<int> reconResumeIndex(const std::vector<GeoCoordinate>& racetrack,
                                    const GeoCoordinate& position) {
    if (racetrack.empty()) return std::nullopt;
    std::size_t nearest = 0;
    // If this first distance is NaN, no "<" comparison with it is true, so the isnan test below
    // lets the first real distance replace it.
    double best = vincentyDistanceM(position, racetrack[0]);
    for (std::size_t i = 1; i < racetrack.size(); ++i) {
        const double distance = vincentyDistanceM(position, racetrack[i]);
        // Strictly nearer only: the first of equally near points wins.
        if (distance < best || (std::isnan(best) && !std::isnan(distance))) {
            best = distance;
            nearest = i;
        }
    }
    // The modulo wraps from the last point to the first: with 8 points, nearest 7 gives (7 + 1) %
    // 8 = 0, and nearest 2 gives 3.
    return static_cast<int>((nearest + 1) % racetrack.size());
}

std::optional<FlightModeChoice> reconArmingMode(const DroneStatus& vehicle) {
    static const QStringList kArduPilotNotArmable{
        "AUTO", "RTL", "LAND", "CIRCLE", "BRAKE", "AUTOTUNE", "SMART_RTL", "FOLLOW", "FLIP", "AUTO_RTL", "QRTL", "QLAND"};
    static const QStringList kPx4NotArmable{"RTL", "LAND", "PRECLAND", "TERMINATION"};
    QString wanted;
    if (vehicle.autopilot == AutopilotKind::arduPilot && kArduPilotNotArmable.contains(vehicle.flightMode)) {
        wanted = QStringLiteral("GUIDED");
    } else if (vehicle.autopilot == AutopilotKind::px4 && kPx4NotArmable.contains(vehicle.flightMode)) {
        wanted = QStringLiteral("HOLD");
    } else {
        // An autopilot of another kind, or a mode outside its list, asks for no switch.
        return std::nullopt;
    }
    for (const FlightModeChoice& mode : vehicle.availableModes)
        if (mode.name == wanted) return mode;
    // The vehicle does not offer the wanted mode. The caller can't tell this from "may arm as it
    // is" and sends the arming directly.
    return std::nullopt;
}

ReconRunControl::ReconRunControl(FlightViewBookkeeping& books, MissionRunControl& runs, Hooks hooks)
    : _books(books), _runs(runs), _hooks(std::move(hooks)) {}

// The upload slot in the books is a single one for the whole fleet, so an upload for one vehicle
// holds back a new run for every other until onReconUploaded clears it.
bool ReconRunControl::reconAllowed(const DroneStatus& vehicle) const {
    const MissionVehicleRun& run = _books.runOf(vehicle.systemId);
    return !isAirborne(vehicle, run, _books.guidingVehicle(vehicle.systemId)) &&
           run.phase == MissionRunPhase::start && !run.pendingCommand && !_books.reconUpload;
}

bool ReconRunControl::guideMenuPointIs(int systemId, const GeoCoordinate& point) const {
    // Without the hook the point counts as still shown.
    return !_hooks.guideMenuPointIs || _hooks.guideMenuPointIs(systemId, point);
}

void ReconRunControl::setPreview(std::optional<ReconOverlay> preview) {
    // An unchanged preview costs no rebuild, which matters while the dialog keeps reporting
    // standoffs.
    if (preview == _preview) return;
    _preview = std::move(preview);
    _hooks.rebuild();
}

QCoro::Task<void> ReconRunControl::onReconTap(int id) {
    const VehicleGuide* guide = _books.guides.find(id);
    if (!guide) co_return;
    // A copy, because it is compared with the menu's point again after the dialog, when the guide
    // entry may be gone.
    const GeoCoordinate point = guide->point;
    {
        // These references are confined to this block: the telemetry may change while the
        // coroutine is suspended, so it is fetched afresh afterwards.
        const TelemetryState& state = _hooks.telemetry();
        const DroneStatus* vehicle = state.selected();
        if (!vehicle || vehicle->systemId != id) co_return;
        if (!guideMenuPointIs(id, point) || !reconAllowed(*vehicle) || commandAwaitingAck(state, id))
            co_return;
        const QString number = QString::number(id);
        if (vehicle->autopilot == AutopilotKind::unknown) {
            _hooks.snack(QStringLiteral("尚未辨識 #") + number + QStringLiteral(" 號機的飛控，無法偵察"));
            co_return;
        }
        // Only PX4 is held back by a missing home position; ArduPilot goes on to the position
        // check.
        if (vehicle->autopilot == AutopilotKind::px4 && !vehicle->home) {
            _hooks.snack(QStringLiteral("尚未收到 Home 位置，無法起飛"));
            co_return;
        }
        if (!vehicle->position) {
            _hooks.snack(QStringLiteral("尚未收到 #") + number +
                         QStringLiteral(" 號機的位置，無法規劃偵察航線"));
            co_return;
        }
    }
    // The takeoff point is fixed here. The preview, the final racetrack and the mission all use
    // it, even if the vehicle reports another position while the dialog is open.
    const GeoCoordinate takeoff = coordinateOf(*_hooks.telemetry().selected()->position);
    std::vector<GeoCoordinate> outline = reconRacetrackOutline(takeoff, point, kInitialStandoffM);
    if (outline.empty()) {
        _hooks.snack(QStringLiteral("P 點離飛機太近，無法規劃偵察航線"));
        co_return;
    }
    setPreview(ReconOverlay{std::move(outline), true, id, point});

    // The dialog holds the callback and may outlive this object. The weak pointer expires together
    // with _alive, which keeps the lambda from using a dead "this".
    std::weak_ptr<int> alive = _alive;
    ReconDialog::StandoffChanged onStandoff = [this, alive, takeoff, point,
                                               id](std::optional<double> standoff) {
        if (alive.expired()) return;
        std::vector<GeoCoordinate> drawn =
            standoff ? reconRacetrackOutline(takeoff, point, *standoff) : std::vector<GeoCoordinate>{};
        // A missing standoff, or one that yields no racetrack, takes the preview away; the next
        // usable value brings it back.
        if (drawn.empty()) {
            setPreview(std::nullopt);
        } else {
            setPreview(ReconOverlay{std::move(drawn), true, id, point});
        }
    };
    // A local copy keeps the callable in the coroutine frame while its task is awaited, even if
    // _hooks is destroyed meanwhile.
    AskSettings ask = _hooks.askSettings;
    if (!ask) co_return;
    QCoro::Task<std::optional<ReconSettings>> asking = ask(id, std::move(onStandoff));
    const std::optional<ReconSettings> settings = co_await std::move(asking);
    // Must come before any member is touched, as this object may have been destroyed during the
    // wait.
    if (alive.expired()) co_return;
    setPreview(std::nullopt);
    if (!settings) {
        // Cancelled: the point goes with the reconnaissance it was placed for, instead of
        // waiting to turn into a fly-here point at the next arming.
        if (guideMenuPointIs(id, point) && _books.guides.find(id) && !_books.guides.find(id)->flying) {
            _books.guides.remove(id);
            _hooks.rebuild();
        }
        co_return;
    }

    // Other events ran while the dialog was open, so the addressed vehicle, the selection, the
    // menu point, the permission and the outstanding command are all checked again.
    if (!_runs.commandStillAddressedTo(id)) co_return;
    const TelemetryState& state = _hooks.telemetry();
    const DroneStatus* again = state.selected();
    if (!again || again->systemId != id) co_return;
    if (!guideMenuPointIs(id, point) || !reconAllowed(*again) || commandAwaitingAck(state, id)) co_return;
    if (_hooks.planning().transferring) {
        _hooks.snack(QStringLiteral("任務傳輸進行中"));
        co_return;
    }
    std::optional<std::vector<GeoCoordinate>> racetrack = reconRacetrack(takeoff, point, settings->standoffM);
    if (!racetrack) co_return;

    ReconMission mission{takeoff,
                         point,
                         std::move(*racetrack),
                         settings->takeoffAltitudeM,
                         settings->speedMps,
                         settings->reconAltitudeM,
                         settings->standoffM,
                         std::nullopt};
    // A copy, so the request below does not depend on a pointer into the telemetry state after the
    // hooks have run.
    const DroneStatus vehicle = *again;
    _books.guides.remove(id);
    // Recorded before the request is sent: onReconUploaded ignores an answer when no upload is
    // recorded, so one arriving during the send would be lost.
    _books.reconUpload = std::pair{id, mission};
    _hooks.rebuild();
    _hooks.sendPlanning(
        MissionReconUploadRequested{vehicle.linkId, id, vehicle.autopilot, std::move(mission)});
}

void ReconRunControl::onReconUploaded(bool accepted) {
    if (!_books.reconUpload) return;
    const auto [id, mission] = std::move(*_books.reconUpload);
    // The slot has to be empty before reconAllowed is asked below, or this very upload would
    // forbid its own start.
    _books.reconUpload.reset();
    _hooks.rebuild();
    const QString number = QString::number(id);

    // The vehicle now holds the racetrack in place of whatever mission it had.
    if (accepted) _books.reconReplacedPlan.insert(id);
    // A start index marks an altitude change of a run already under way, not a new run. When it is
    // refused, the entry in recons stays as it was.
    if (mission.startIndex) {
        if (!accepted) {
            _hooks.snack(QStringLiteral("#") + number +
                         QStringLiteral(" 號機偵察高度未變更，維持原高度繞行"));
            return;
        }
        // The run may have been dropped during the upload; a late answer doesn't bring it back.
        if (_books.recons.contains(id)) {
            _books.recons[id] = mission;
            _hooks.rebuild();
        }
        _hooks.snack(QStringLiteral("#") + number + QStringLiteral(" 號機偵察高度改為 ") +
                     QString::number(mission.reconAltitudeM, 'f', 0) + QStringLiteral(" m，繼續繞行"));
        return;
    }

    // A refused upload is reported by the planning state holder.
    if (!accepted) return;
    const TelemetryState& state = _hooks.telemetry();
    const DroneStatus* vehicle = state.vehicles.find(id);
    // The vehicle may have taken off or been given a command during the upload. It then keeps the
    // racetrack on board, but no run is recorded or started.
    if (!vehicle || !reconAllowed(*vehicle) || commandAwaitingAck(state, id)) {
        _hooks.snack(QStringLiteral("#") + number + QStringLiteral(" 號機狀態已改變，偵察未開始"));
        return;
    }
    const DroneStatus status = *vehicle;
    _books.recons[id] = mission;
    // Erasing first keeps each id in the list once and moves a repeated run to the end.
    std::erase(_order, id);
    _order.push_back(id);
    _hooks.rebuild();
    if (!status.armed && _hooks.sendTelemetry) {
        // The autopilots take a mission start on the ground as a mode change only: the run
        // arms first, as its dialog says, in a mode the autopilot arms in, and starts once the
        // vehicle reports itself armed.
        _arming = ArmingStep{id, std::nullopt, _hooks.lastMessageId ? _hooks.lastMessageId() : 0};
        if (const std::optional<FlightModeChoice> mode = reconArmingMode(status)) {
            // Set before the request goes out. While it holds a name, sync waits for that mode
            // instead of for the armed state.
            _arming->modeSwitch = mode->name;
            _hooks.sendTelemetry(TelemetryFlightModeRequested{*mode, status.linkId, id});
            // Without a clock the wait has no time limit; it then ends through sync or
            // onCommandFailure.
            if (_hooks.clock) {
                std::weak_ptr<int> alive = _alive;
                _armingTimer = _hooks.clock->singleShot(kModeSwitchWait, [this, alive, id] {
                    if (!alive.expired()) onModeSwitchExpired(id);
                });
            }
            return;
        }
        sendArm(status);
        return;
    }
    // Reached when the vehicle is already armed or no telemetry hook is set: the start goes out
    // without an arming step.
    const MissionVehicleRun run = _books.runOf(id);
    _runs.sendRun(status, run);
}

void ReconRunControl::sendArm(const DroneStatus& vehicle) {
    // Ends the mode wait, so its timer can't give up a run that has moved on to arming.
    _armingTimer.cancel();
    _hooks.sendTelemetry(TelemetryMissionRunRequested{MissionRunCommand::arm, vehicle.linkId, vehicle.systemId});
}

void ReconRunControl::onModeSwitchExpired(int systemId) {
    // A late expiry does nothing unless the step still belongs to this vehicle and still waits for
    // its mode.
    if (!_arming || _arming->systemId != systemId || !_arming->modeSwitch) return;
    giveUpArming(QStringLiteral("#") + QString::number(systemId) + QStringLiteral(" 號機未切換到 ") +
                 *_arming->modeSwitch + QStringLiteral(" 模式，偵察未開始"));
}

// One pass takes the arming step forward by one stage at most. The arming sent after a mode change
// is followed up in a later pass, once the vehicle reports itself armed.
void ReconRunControl::sync(const TelemetryState& state) {
    if (_arming) {
        const int id = _arming->systemId;
        const DroneStatus* vehicle = state.vehicles.find(id);
        if (!vehicle || !_books.recons.contains(id)) {
            giveUpArming(QStringLiteral("#") + QString::number(id) + QStringLiteral(" 號機狀態已改變，偵察未開始"));
        } else if (_arming->modeSwitch) {
            // The reported mode alone is not enough: the arming waits until no command to this
            // vehicle is still awaiting its acknowledgement.
            if (vehicle->flightMode == *_arming->modeSwitch && !commandAwaitingAck(state, id)) {
                _arming->modeSwitch.reset();
                const DroneStatus status = *vehicle;
                sendArm(status);
            }
        } else if (vehicle->armed && !commandAwaitingAck(state, id)) {
            // Cleared before the start, so later passes don't send it again and dropFinishedRecons
            // treats the run like any other.
            _arming.reset();
            const DroneStatus status = *vehicle;
            const MissionVehicleRun run = _books.runOf(id);
            // If the run has left its start phase or has a command pending, the waiting step
            // simply ends and nothing is sent.
            if (run.phase == MissionRunPhase::start && !run.pendingCommand) {
                _runs.sendRun(status, run);
            }
        }
    }
    dropFinishedRecons(state);
}

void ReconRunControl::onCommandFailure(const Failure& failure) {
    if (!_arming) return;
    // Failures of these three kinds are matched by system id, so another vehicle's are ignored. A
    // failure of any other kind gives up the waiting run whatever id it carries.
    const bool names = failure.kind == FailureKind::CommandDispatch ||
                       failure.kind == FailureKind::CommandTargetMismatch ||
                       failure.kind == FailureKind::CommandRejected;
    if (names && failure.systemId != _arming->systemId) return;
    // A copy, since giveUpArming resets _arming. The empty text keeps that call silent and leaves
    // the message to tellRefusal.
    const ArmingStep step = *_arming;
    giveUpArming(QString());
    tellRefusal(step.systemId, step.messageMark, true);
}

void ReconRunControl::tellRefusal(int systemId, int messageMark, bool waitForReason) {
    const std::optional<QString> reason =
        _hooks.armingReason ? _hooks.armingReason(systemId, messageMark) : std::nullopt;
    // Runs at most twice: with no reason yet, the timer calls again with waitForReason false, and
    // that call reports with or without a reason. Without a clock the first call reports at once.
    if (!reason && waitForReason && _hooks.clock && _hooks.armingReason) {
        std::weak_ptr<int> alive = _alive;
        _reasonTimer = _hooks.clock->singleShot(kReasonWait, [this, alive, systemId, messageMark] {
            if (!alive.expired()) tellRefusal(systemId, messageMark, false);
        });
        return;
    }
    QString text = QStringLiteral("#") + QString::number(systemId) + QStringLiteral(" 號機未解鎖，偵察未開始");
    if (reason) text += QStringLiteral("：") + *reason;
    _hooks.snack(text);
}

// Needs _arming to be set. The step and the run's entry go together, while the id stays in
// reconReplacedPlan because the uploaded racetrack is not taken back from the vehicle.
void ReconRunControl::giveUpArming(const QString& why) {
    const int id = _arming->systemId;
    _arming.reset();
    _armingTimer.cancel();
    _books.recons.erase(id);
    std::erase(_order, id);
    _hooks.rebuild();
    if (!why.isEmpty()) _hooks.snack(why);
}

void ReconRunControl::dropFinishedRecons(const TelemetryState& state) {
    bool dropped = false;
    // The loop walks a copy, because erasing the current entry from the map itself would
    // invalidate the iterator.
    const std::map<int, ReconMission> snapshot = _books.recons;
    for (const auto& [id, mission] : snapshot) {
        if (_arming && _arming->systemId == id) continue;  // not started yet
        const DroneStatus* vehicle = state.vehicles.find(id);
        const MissionVehicleRun& run = _books.runOf(id);
        // A run is kept while its vehicle is armed, its phase is past the start or a command is
        // pending. A vehicle absent from the telemetry counts as not armed.
        if ((vehicle && vehicle->armed) || run.phase != MissionRunPhase::start || run.pendingCommand)
            continue;
        _books.recons.erase(id);
        std::erase(_order, id);
        dropped = true;
    }
    if (dropped) _hooks.rebuild();
}

void ReconRunControl::changeReconAltitude(const DroneStatus& vehicle, const ReconMission& mission,
                                          double altitudeM) {
    if (_hooks.planning().transferring || _books.reconUpload) {
        _hooks.snack(QStringLiteral("任務傳輸進行中"));
        return;
    }
    if (!vehicle.position) return;
    const std::optional<int> resume = reconResumeIndex(mission.racetrack, coordinateOf(*vehicle.position));
    if (!resume) return;
    // A separate copy carries the new altitude; the entry in recons keeps the old one until
    // onReconUploaded sees the upload accepted. With 12 points and point 4 nearest, the copy
    // resumes at 5.
    ReconMission altered = mission.atAltitude(resume, altitudeM);
    _books.reconUpload = std::pair{vehicle.systemId, altered};
    _hooks.rebuild();
    _hooks.sendPlanning(
        MissionReconUploadRequested{vehicle.linkId, vehicle.systemId, vehicle.autopilot, std::move(altered)});
}

std::vector<ReconOverlay> ReconRunControl::overlays() const {
    std::vector<int> order;
    for (int id : _order)
        if (_books.recons.contains(id)) order.push_back(id);
    // Runs in the books that _order does not know come afterwards, by ascending system id as the
    // map yields them.
    for (const auto& [id, mission] : _books.recons)
        if (std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);

    std::vector<ReconOverlay> overlays;
    for (int id : order) {
        const ReconMission& mission = _books.recons.at(id);
        // The outline is computed anew from the stored mission on each call; false marks a run,
        // where the preview passes true.
        overlays.push_back(
            ReconOverlay{reconRacetrackOutline(mission.takeoff, mission.target, mission.standoffM), false, id,
                         mission.target});
    }
    if (_preview) overlays.push_back(*_preview);
    return overlays;
}

}  // namespace kestrix
