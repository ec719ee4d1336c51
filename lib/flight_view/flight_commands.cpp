/*
 * Turns taps on the command bar into requests to the telemetry holder. A flow reads the selected
 * vehicle, may ask a question in a dialog, and after the answer reads the state afresh, because
 * the vehicle, its arming or the selection may have changed while the dialog was open. Only then
 * does it update the shared bookkeeping and send. The flows are coroutines that can outlive this
 * object, so each one that waits for a dialog holds a copy of the shown token and tests it before
 * touching a member again.
 */
#include "flight_view/flight_commands.h"

#include <QPointer>
#include <QWidget>

#include "flight_view/altitude_dialog.h"
#include "flight_view/dangerous_command_dialog.h"
#include "flight_view/flight_mode_request.h"
#include "flight_view/speed_dialog.h"
#include "flight_view/takeoff_dialog.h"
#include "telemetry/flight_mode_display_name.h"

namespace kestrix {

namespace {

QString vehiclePrefix(int systemId) { return QStringLiteral(" #%1 號機 ").arg(systemId); }

}  // namespace

FlightCommands::FlightCommands(std::shared_ptr<TelemetryHolder> telemetry, FlightViewBookkeeping& bookkeeping,
                               QWidget* dialogParent, FlightCommandHooks hooks)
    : _telemetry(std::move(telemetry)),
      _bookkeeping(bookkeeping),
      _dialogParent(dialogParent),
      _hooks(std::move(hooks)) {}

// The flag itself lives on in the copies held by waiting flows, which see false after their dialog
// and stop without using the destroyed object.
FlightCommands::~FlightCommands() { *_shown = false; }

bool FlightCommands::missionRunning(int systemId) const {
    return _bookkeeping.runOf(systemId).phase != MissionRunPhase::start;
}

bool FlightCommands::showsCommandBar(int systemId) const {
    if (!missionRunning(systemId) || _bookkeeping.recons.contains(systemId)) return true;
    // An armed vehicle standing on the ground keeps its disarm button, whatever its run says.
    const DroneStatus* vehicle = _telemetry->state().vehicles.find(systemId);
    // A missing position counts as standing on the ground. During a run without reconnaissance, an
    // armed vehicle at 0.5 m keeps the bar, while at 20 m it is hidden.
    return vehicle && vehicle->armed && !(vehicle->position && vehicle->position->altitude > kGroundAltitudeM);
}

FlightCommandBarContent FlightCommands::commandBarContent(const DroneStatus& status,
                                                          const TelemetryState& state) const {
    const int id = status.systemId;
    const PendingFlightCommand* pending = state.pendingCommands.find(id);
    const MissionVehicleRun& run = _bookkeeping.runOf(id);
    // Nothing is offered to a vehicle that no longer answers: a command could not reach it.
    const bool busy = commandAwaitingAck(state, id) || run.pendingCommand.has_value() ||
                      state.freshnessOf(id) == VehicleFreshness::offline;
    const bool airborne = isAirborne(status, run, _bookkeeping.guidingVehicle(id));
    // The waiting label comes from the telemetry state's pending command alone. A command pending
    // only in the run, or an offline vehicle, disables the buttons without marking one as being
    // sent.
    return FlightCommandBarContent{
        flightCommandAvailability(airborne, busy, status.armed),
        pendingSlot(pending ? std::optional<MissionRunCommand>(pending->command) : std::nullopt),
    };
}

FlightCommandActions FlightCommands::commandBarActions() {
    // The callbacks capture this object, so they must not be called after it is gone. The returned
    // tasks are dropped on purpose: a QCoro task starts at once and runs on without its handle.
    return FlightCommandActions{
        .arm = [this] { onArmTap(); },
        .disarm = [this] { onDisarmTap(); },
        .takeoff = [this] { onTakeoffTap(); },
        .changeAltitude = [this] { onChangeAltitudeTap(); },
        .changeSpeed = [this] { onChangeSpeedTap(); },
        .land = [this] { onLandTap(); },
        .returnHome =
            [this] {
                // Returning home asks and sends nothing here; the whole flow belongs to the hook.
                if (_hooks.terminateMission) _hooks.terminateMission();
            },
    };
}

bool FlightCommands::ackPending(int systemId) const { return commandAwaitingAck(state(), systemId); }

bool FlightCommands::commandStillAddressedTo(int systemId) {
    return kestrix::commandStillAddressedTo(state(), systemId, _hooks.snack);
}

void FlightCommands::send(TelemetryMissionRunRequested event) { _telemetry->add(std::move(event)); }

void FlightCommands::beginPendingRun(const DroneStatus& vehicle, MissionRunCommand command) {
    if (_hooks.beginPendingRun) _hooks.beginPendingRun(vehicle, command);
}

// Does nothing for a vehicle that is already armed. The selection and pending checks follow in
// confirmAndSend, once the operator has answered.
QCoro::Task<void> FlightCommands::onArmTap() {
    const DroneStatus* vehicle = state().selected();
    if (!vehicle || vehicle->armed) co_return;
    co_await confirmAndSend(MissionRunCommand::arm, vehicle->systemId, QStringLiteral("解鎖"));
}

QCoro::Task<void> FlightCommands::onDisarmTap() {
    const DroneStatus* vehicle = state().selected();
    if (!vehicle || !vehicle->armed) co_return;
    co_await confirmAndSend(MissionRunCommand::disarm, vehicle->systemId, QStringLiteral("上鎖"));
}

QCoro::Task<void> FlightCommands::onLandTap() {
    const DroneStatus* vehicle = state().selected();
    if (!vehicle || !vehicle->armed) co_return;
    const int id = vehicle->systemId;
    // Landing replaces the standard question, because the operator must know before agreeing that
    // some vehicles do not descend on the spot.
    co_await confirmAndSend(
        MissionRunCommand::land, id, QStringLiteral("降落"),
        QStringLiteral("要對 #%1 號機送出「降落」嗎？固定翼 ArduPilot 會回 Home 進場，可能先爬升。"
                       "其他機型在目前位置降落。")
            .arg(id));
}

// Shared path of arm, disarm and land: ask, check again, send. Label and message are taken by
// value so that the coroutine keeps its own copies while the dialog is open; references to the
// caller's temporaries would dangle.
QCoro::Task<void> FlightCommands::confirmAndSend(MissionRunCommand command, int systemId, QString label,
                                                 std::optional<QString> message) {
    // Copied into the coroutine before the wait, since reading the member afterwards would already
    // need a living object.
    const std::shared_ptr<bool> shown = _shown;
    const QString content = message.value_or(QStringLiteral("要對 #%1 號機送出「").arg(systemId) + label +
                                             QStringLiteral("」嗎？"));
    const bool confirmed = co_await showDangerousCommandDialog(_dialogParent, content, label);
    // The token must be tested first: each check below uses members.
    if (!*shown || !confirmed) co_return;
    if (!commandStillAddressedTo(systemId)) co_return;
    // Looked up only after the answer, so that the link id sent is the current one and no pointer
    // is carried across the wait.
    const DroneStatus* vehicle = state().selected();
    if (!vehicle || vehicle->systemId != systemId) co_return;
    // Another command may have started while the dialog was open. One still waiting, in the run or
    // in the telemetry state, makes this one end silently.
    if (_bookkeeping.runOf(systemId).pendingCommand || ackPending(systemId)) co_return;

    // Landing takes over from whatever was flying the vehicle. Its guide is dropped, so it no
    // longer counts as guided, and an active run gets a pending land before the request goes out.
    // A vehicle with neither just receives the command.
    if (command == MissionRunCommand::land) {
        if (_bookkeeping.guides.contains(systemId)) {
            _bookkeeping.guides.remove(systemId);
            if (_hooks.rebuild) _hooks.rebuild();
        }
        if (missionRunning(systemId)) beginPendingRun(*vehicle, MissionRunCommand::land);
    }
    send(TelemetryMissionRunRequested{.command = command, .linkId = vehicle->linkId, .systemId = systemId});
}

// Asks for a height and sends the take-off. Being airborne is judged only after the dialog, so the
// answer rests on the latest altitude, guide and run.
QCoro::Task<void> FlightCommands::onTakeoffTap() {
    const std::shared_ptr<bool> shown = _shown;
    const DroneStatus* vehicle = state().selected();
    if (!vehicle || !vehicle->armed) co_return;
    const int id = vehicle->systemId;
    // PX4 takes off relative to Home; ArduPilot and unidentified autopilots need none.
    if (vehicle->autopilot == AutopilotKind::px4 && !vehicle->home) {
        if (_hooks.snack) _hooks.snack(QStringLiteral("尚未收到 Home 位置，無法起飛"));
        co_return;
    }
    const std::optional<double> altitude = co_await showTakeoffDialog(_dialogParent, id);
    if (!*shown || !altitude) co_return;
    if (!commandStillAddressedTo(id)) co_return;
    vehicle = state().selected();
    // Arming is tested again because the vehicle may have disarmed while the operator was choosing
    // a height.
    if (!vehicle || !vehicle->armed || vehicle->systemId != id || ackPending(id)) co_return;
    // An airborne vehicle is left alone without a message.
    if (isAirborne(*vehicle, _bookkeeping.runOf(id), _bookkeeping.guidingVehicle(id))) co_return;
    // Kept per vehicle so that a later change of altitude can correct it.
    _bookkeeping.takeoffAltitudes[id] = *altitude;
    send(TelemetryMissionRunRequested{.command = MissionRunCommand::takeoff,
                                      .linkId = vehicle->linkId,
                                      .systemId = id,
                                      .altitude = *altitude});
}

QCoro::Task<void> FlightCommands::onChangeSpeedTap() {
    const std::shared_ptr<bool> shown = _shown;
    const DroneStatus* vehicle = state().selected();
    if (!vehicle || !vehicle->armed) co_return;
    const int id = vehicle->systemId;
    // Tested before the dialog so that the operator is not asked for a speed that could not be
    // sent, and again afterwards because a command may have started meanwhile.
    if (ackPending(id)) co_return;
    const std::optional<double> speed =
        co_await showChangeSpeedDialog(_dialogParent, vehicle->groundSpeed, vehiclePrefix(id));
    if (!*shown || !speed) co_return;
    if (!commandStillAddressedTo(id)) co_return;
    vehicle = state().selected();
    if (!vehicle || !vehicle->armed || vehicle->systemId != id || ackPending(id)) co_return;
    send(TelemetryMissionRunRequested{.command = MissionRunCommand::changeSpeed,
                                      .linkId = vehicle->linkId,
                                      .systemId = id,
                                      .speed = *speed});
}

// Sends a new height by the route that fits what the vehicle is doing. A flying guide is sent
// again to its point, a paused reconnaissance with nothing pending goes to its hook, and any other
// paused run begins a pending change before the plain command. Everything else gets the plain
// command alone.
QCoro::Task<void> FlightCommands::onChangeAltitudeTap() {
    const std::shared_ptr<bool> shown = _shown;
    const DroneStatus* vehicle = state().selected();
    if (!vehicle) co_return;
    const int id = vehicle->systemId;
    if (ackPending(id)) co_return;
    if (!vehicle->home) {
        if (_hooks.snack) _hooks.snack(QStringLiteral("尚未收到 Home 位置，無法變更高度"));
        co_return;
    }
    // Must come before the dialog, which is given the current altitude and reads it from the
    // position.
    if (!vehicle->position) {
        if (_hooks.snack) _hooks.snack(QStringLiteral("尚未收到機體位置，無法變更高度"));
        co_return;
    }
    const std::optional<double> chosen =
        co_await showChangeAltitudeDialog(_dialogParent, vehiclePrefix(id), vehicle->position->altitude);
    if (!*shown || !chosen) co_return;
    const double altitude = *chosen;
    if (!commandStillAddressedTo(id)) co_return;
    vehicle = state().selected();
    if (!vehicle || vehicle->systemId != id || ackPending(id)) co_return;
    // Arming and the run are judged here, on the state after the answer.
    if (!changeAltitudeEnabled(true, vehicle->armed, _bookkeeping.runOf(id))) co_return;

    // Only an existing entry is corrected; none is created. After a take-off to 10 m, choosing 30
    // m leaves 30 stored.
    if (auto it = _bookkeeping.takeoffAltitudes.find(id); it != _bookkeeping.takeoffAltitudes.end()) {
        it->second = altitude;
    }
    if (VehicleGuide* guide = _bookkeeping.guides.find(id)) {
        if (guide->waitingForClimb) {
            // The climb itself is changed below; the waiting guide flies at the new altitude.
            guide->altitudeM = altitude;
        } else if (guide->flying) {
            // A guided flight is re-sent to the same point instead of a change of altitude.
            guide->altitudeM = altitude;
            // Copied before the rebuild hook runs, because the guide pointer refers into the
            // bookkeeping and would dangle if the hook led to the guide's removal.
            const GeoCoordinate point = guide->point;
            if (_hooks.rebuild) _hooks.rebuild();
            send(TelemetryMissionRunRequested{.command = MissionRunCommand::guide,
                                              .linkId = vehicle->linkId,
                                              .systemId = id,
                                              .latitude = point.latitude,
                                              .longitude = point.longitude,
                                              .altitude = altitude});
            // Leaving here keeps it to one request; falling through would send a change of
            // altitude on top of the guide.
            co_return;
        }
    }
    const MissionVehicleRun& run = _bookkeeping.runOf(id);
    // The reconnaissance hook takes over completely, so neither a pending run nor a command is
    // started here.
    if (_bookkeeping.recons.contains(id) && run.phase == MissionRunPhase::pause && !run.pendingCommand) {
        if (_hooks.reconAltitudeChange) _hooks.reconAltitudeChange(id, _bookkeeping.recons.at(id), altitude);
        co_return;
    }
    // Begun before the send, so the run is already waiting when the request goes out. A run in
    // another phase is left as it is.
    if (run.phase == MissionRunPhase::pause) beginPendingRun(*vehicle, MissionRunCommand::changeAltitude);
    send(TelemetryMissionRunRequested{.command = MissionRunCommand::changeAltitude,
                                      .linkId = vehicle->linkId,
                                      .systemId = id,
                                      .altitude = altitude});
}

// Only modes that move the vehicle on their own are confirmed; the rest are sent at once. The
// choice is taken by value because it is still needed after the dialog.
QCoro::Task<void> FlightCommands::requestFlightMode(FlightModeChoice choice) {
    const std::shared_ptr<bool> shown = _shown;
    const DroneStatus* vehicle = state().selected();
    if (!vehicle) co_return;
    const int id = vehicle->systemId;
    if (isDangerousFlightMode(choice.name)) {
        const QString target = vehiclePrefix(id);
        const QString display = flightModeDisplayName(choice.name, vehicle->autopilot);
        const bool confirmed = co_await showFlightModeConfirmation(_dialogParent, target, display);
        if (!*shown || !confirmed) co_return;
        // A mode confirmed for one vehicle never goes to another.
        if (!commandStillAddressedTo(id)) co_return;
        vehicle = state().selected();
        if (!vehicle || vehicle->systemId != id) co_return;
    }
    // The vehicle pointer is current on both paths: without a question nothing has waited since it
    // was read, and after one it was read again.
    _telemetry->add(TelemetryFlightModeRequested{std::move(choice), vehicle->linkId, id});
}

}  // namespace kestrix
