/*
 * Waits for a rebooting vehicle to go away and come back, then asks the setup holder for one
 * parameter refresh.
 */
#include "vehicle_setup/page/restart_watch.h"

#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

RestartWatch::RestartWatch(VehicleConfigBloc& bloc, LiveTelemetry telemetry, QObject* parent)
    : QObject(parent), _bloc(bloc) {
    _setup = _bloc.stream().listen([this](const VehicleConfigState& state) {
        // Forgets an absence once no restart is awaited, so it cannot count towards a later
        // reboot.
        if (!state.awaitingRestart) _away = false;
    });
    _telemetry = telemetry.changes.listen([this](const TelemetryState& state) { follow(state); });
}

void RestartWatch::follow(const TelemetryState& telemetry) {
    const VehicleConfigState& setup = _bloc.state();
    if (!setup.awaitingRestart || _bloc.isClosed()) return;
    const int systemId = setup.target.systemId;
    const DroneStatus* drone = telemetry.vehicles.find(systemId);
    const bool heard = drone && telemetry.freshnessOf(systemId) == VehicleFreshness::online;
    // The order matters: drone is known to be non-null only when heard is true.
    if (!heard || drone->booting) {
        _away = true;
        return;
    }
    if (!_away) return;
    // Cleared before the request, so later telemetry does not ask again.
    _away = false;
    _bloc.add(VehicleConfigRefreshRequested{});
}

}  // namespace kestrix
