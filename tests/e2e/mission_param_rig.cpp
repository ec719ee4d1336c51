/*
 * Runs the mission and parameter data sources over one core session against simulated vehicles.
 * addVehicle notes the link and system id to expect, the telemetry listener notes the pairs that
 * arrive, and startAndWaitForVehicles succeeds once the arrived pairs cover the expected ones.
 */
#include "mission_param_rig.h"

#include <QFuture>
#include <algorithm>

#include "event_wait.h"
#include "loopback_rig.h"
#include "native/mavlink_transport.h"

namespace kestrix::e2e {

MissionParamRig::MissionParamRig(Clock& clock, double speedup)
    : _simulator(sim::SimulatorOptions{.speedup = speedup}),
      _session(MavlinkTransport::open().createSession()),
      _missions(std::make_shared<MavlinkFfiDataSource>(_session, clock)) {
    _telemetry = _missions->telemetryStream().listen([this](const VehicleTelemetry& telemetry) {
        const std::pair<int, int> vehicle{telemetry.state.vehicle.link, telemetry.state.vehicle.system};
        // Telemetry repeats, so a pair is stored once and _seen does not grow with the running
        // time.
        if (std::find(_seen.begin(), _seen.end(), vehicle) == _seen.end()) _seen.push_back(vehicle);
    });
}

MissionParamRig::~MissionParamRig() {
    if (_running) _simulator.stop();
    _telemetry.cancel();
    // Drops the rig's own share; a caller still holding the pointer from missions() keeps the
    // source alive.
    _missions.reset();
    _parameters.reset();
    QFuture<void> closed = _session->close();
    waitUntil([&] { return closed.isFinished(); }, std::chrono::seconds(5));
}

int MissionParamRig::addVehicle(const sim::VehicleConfig& vehicle, const sim::FaultSettings& faults) {
    const int link = addLoopbackVehicle(*_missions, _simulator, vehicle, faults);
    _added.push_back({link, vehicle.sysid});
    return link;
}

bool MissionParamRig::startAndWaitForVehicles(std::chrono::milliseconds limit) {
    _simulator.start();
    _running = true;
    return waitUntil(
        [&] {
            // Extra pairs in _seen do not matter, and with no vehicle added the condition holds at
            // once.
            return std::all_of(_added.begin(), _added.end(), [&](const Added& added) {
                return std::find(_seen.begin(), _seen.end(), std::pair<int, int>{added.link, added.system}) !=
                       _seen.end();
            });
        },
        limit);
}

std::shared_ptr<VehicleParameterFfiDataSource> MissionParamRig::parameters() {
    // Created at the first call and shared by later ones, so a mission test that never asks has no
    // parameter source.
    if (!_parameters) _parameters = std::make_shared<VehicleParameterFfiDataSource>(_session);
    return _parameters;
}

}  // namespace kestrix::e2e
