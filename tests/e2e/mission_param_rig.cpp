#include "mission_param_rig.h"

#include <QFuture>
#include <algorithm>
#include <stdexcept>

#include "event_wait.h"
#include "native/mavlink_transport.h"
#include "simvehicle/link_config.h"

namespace kestrix::e2e {

namespace {

}  // namespace

MissionParamRig::MissionParamRig(Clock& clock)
    : _simulator(sim::SimulatorOptions{.speedup = 20}),
      _session(MavlinkTransport::open().createSession()),
      _missions(std::make_shared<MavlinkFfiDataSource>(_session, clock)) {
    _telemetry = _missions->telemetryStream().listen([this](const VehicleTelemetry& telemetry) {
        const std::pair<int, int> vehicle{telemetry.state.vehicle.link, telemetry.state.vehicle.system};
        if (std::find(_seen.begin(), _seen.end(), vehicle) == _seen.end()) _seen.push_back(vehicle);
    });
}

MissionParamRig::~MissionParamRig() {
    if (_running) _simulator.stop();
    _telemetry.cancel();
    _missions.reset();
    _parameters.reset();
    QFuture<void> closed = _session->close();
    waitUntil([&] { return closed.isFinished(); }, std::chrono::seconds(5));
}

int MissionParamRig::addVehicle(const sim::VehicleConfig& vehicle, const sim::FaultSettings& faults) {
    const std::uint16_t port = kestrix::sim::free_udp_port();
    const auto link = outcomeOf(_missions->connect(LinkKind::Udp, QStringLiteral("127.0.0.1"), port, 0));
    if (link.error) throw std::runtime_error(describe(link.error).toStdString());
    sim::LinkConfig simLink;
    simLink.kind = sim::LinkConfig::Kind::udp_client;
    simLink.port = port;
    _simulator.add_vehicle(vehicle, simLink, faults);
    _added.push_back({*link.value, vehicle.sysid});
    return *link.value;
}

bool MissionParamRig::startAndWaitForVehicles(std::chrono::milliseconds limit) {
    _simulator.start();
    _running = true;
    return waitUntil(
        [&] {
            return std::all_of(_added.begin(), _added.end(), [&](const Added& added) {
                return std::find(_seen.begin(), _seen.end(), std::pair<int, int>{added.link, added.system}) !=
                       _seen.end();
            });
        },
        limit);
}

std::shared_ptr<VehicleParameterFfiDataSource> MissionParamRig::parameters() {
    if (!_parameters) _parameters = std::make_shared<VehicleParameterFfiDataSource>(_session);
    return _parameters;
}

}  // namespace kestrix::e2e
