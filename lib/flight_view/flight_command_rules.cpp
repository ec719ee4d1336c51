/*
 * Decides from the vehicle's status, its run and the telemetry state what may be offered or sent.
 * Nothing is remembered between calls, so a caller that has waited for an answer simply asks again
 * and gets a verdict on the state of that moment.
 */
#include "flight_view/flight_command_rules.h"

#include <QStringList>

namespace kestrix {

FlightCommandAvailability flightCommandAvailability(bool airborne, bool busy, bool armed) {
    // Busy overrides even returnHome, which is otherwise offered to a disarmed vehicle too.
    if (busy) return {};
    return FlightCommandAvailability{
        .arm = !armed,
        .disarm = armed,
        .takeoff = armed && !airborne,
        .changeAltitude = armed,
        .changeSpeed = armed,
        .land = armed,
        .returnHome = true,
    };
}

std::optional<FlightCommandSlot> pendingSlot(std::optional<MissionRunCommand> command) {
    if (!command) return std::nullopt;
    switch (*command) {
        case MissionRunCommand::arm:
            return FlightCommandSlot::arm;
        case MissionRunCommand::disarm:
            return FlightCommandSlot::disarm;
        case MissionRunCommand::takeoff:
            return FlightCommandSlot::takeoff;
        case MissionRunCommand::changeSpeed:
            return FlightCommandSlot::changeSpeed;
        case MissionRunCommand::land:
            return FlightCommandSlot::land;
        // Commands without a waiting label on the bar, such as changeAltitude and guide, end here.
        default:
            return std::nullopt;
    }
}

bool isAirborne(const DroneStatus& status, const MissionVehicleRun& run, bool guiding) {
    if (!status.armed) return false;
    // A missing position counts as 0 m, leaving the decision to the guide and the run. Armed at
    // 1.0 m with neither gives false; at 1.2 m it gives true.
    const double altitude = status.position ? status.position->altitude : 0.0;
    if (altitude > kGroundAltitudeM) return true;
    if (guiding) return true;
    // A paused run counts as airborne as well.
    return run.phase != MissionRunPhase::start;
}

bool commandAwaitingAck(const TelemetryState& state, int systemId) {
    return state.pendingCommands.contains(systemId) || state.ackBusySince.contains(systemId);
}

bool commandStillAddressedTo(const TelemetryState& state, int systemId,
                             const std::function<void(const QString&)>& snack) {
    if (state.selectedSystemId == systemId) return true;
    if (snack) snack(QStringLiteral("載具已切換，指令未送出"));
    return false;
}

bool isDangerousFlightMode(const QString& name) {
    static const QStringList modes{"TAKEOFF", "VTOL_TAKEOFF", "RTL", "SMART_RTL", "AUTO_RTL", "QRTL"};
    return modes.contains(name.toUpper());
}

}  // namespace kestrix
