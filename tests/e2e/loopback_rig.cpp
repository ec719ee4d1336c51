/*
 * Joins a simulated vehicle to the core over loopback UDP and records what the data source
 * delivers. The core's link is opened first and the simulator is then pointed at its port, so
 * traffic has a receiver once the vehicle starts. Stream listeners append to the public vectors,
 * which the lookup methods scan, while questions to the vehicle itself go through withVehicle.
 * Teardown runs from the sender back: vehicle, subscriptions, data source, session.
 */
#include "loopback_rig.h"

#include <QFuture>
#include <stdexcept>

#include "event_wait.h"
#include "native/mavlink_transport.h"
#include "simvehicle/link_config.h"

namespace kestrix::e2e {

namespace {

// Both callbacks keep references to the caller's vectors, so these must outlive the returned
// subscription. Errors become text in a list that the rig's four streams share.
template <typename T>
Subscription collect(const Stream<T>& stream, std::vector<T>& into, std::vector<QString>& errors) {
    return stream.listen([&into](const T& value) { into.push_back(value); },
                         [&errors](std::exception_ptr error) { errors.push_back(describe(error)); });
}

}  // namespace

int addLoopbackVehicle(MavlinkFfiDataSource& source, sim::Simulator& simulator,
                       const sim::VehicleConfig& vehicle, const sim::FaultSettings& faults) {
    const std::uint16_t port = kestrix::sim::free_udp_port();
    const auto link = outcomeOf(source.connect(LinkKind::udp, QStringLiteral("127.0.0.1"), port, 0));
    // Throwing here, before the vehicle is added, keeps link.value from being read after a failed
    // connect.
    if (link.error) {
        throw std::runtime_error(describe(link.error).toStdString());
    }
    sim::LinkConfig simLink;
    simLink.kind = sim::LinkConfig::Kind::udp_client;
    simLink.port = port;
    simulator.add_vehicle(vehicle, simLink, faults);
    return *link.value;
}

LoopbackRig::LoopbackRig(sim::Autopilot autopilot)
    : _simulator(sim::SimulatorOptions{.speedup = 20}),
      _session(MavlinkTransport::open().createSession()),
      _source(std::make_unique<MavlinkFfiDataSource>(_session)) {
    _vehicle.autopilot = autopilot;
    // Subscribed before a link exists, so the first link status and the first telemetry are
    // recorded too.
    _subscriptions.push_back(collect(_source->linkStatusStream(), linkStatuses, streamErrors));
    _subscriptions.push_back(collect(_source->telemetryStream(), telemetry, streamErrors));
    _subscriptions.push_back(collect(_source->flightModeStream(), flightModes, streamErrors));
    _subscriptions.push_back(collect(_source->missionRunAckStream(), missionRunAcks, streamErrors));
}

LoopbackRig::~LoopbackRig() {
    stopVehicle();
    _subscriptions.clear();
    _source.reset();
    QFuture<void> closed = _session->close();
    // The wait is bounded: after 5 s teardown goes on even if the session has not finished
    // closing.
    waitUntil([&] { return closed.isFinished(); }, std::chrono::seconds(5));
}

int LoopbackRig::connectAndStartVehicle() {
    const int link = addLoopbackVehicle(*_source, _simulator, _vehicle);
    _simulator.start();
    // Set after the link and the start succeeded; if opening the link throws, the destructor does
    // not stop a simulator that never ran.
    _vehicleRunning = true;
    return link;
}

// The flag lets a test stop the vehicle early although the destructor calls this again.
void LoopbackRig::stopVehicle() {
    if (_vehicleRunning) {
        _simulator.stop();
        _vehicleRunning = false;
    }
}

sim::VehicleSnapshot LoopbackRig::snapshot() {
    return withVehicle([](sim::Vehicle& vehicle) { return vehicle.snapshot(); });
}

std::vector<sim::ReceivedCommand> LoopbackRig::receivedCommands() {
    return withVehicle([](sim::Vehicle& vehicle) { return vehicle.received_commands(); });
}

void LoopbackRig::scriptCommand(std::uint16_t command, sim::ScriptedAnswer answer) {
    withVehicle([&](sim::Vehicle& vehicle) { vehicle.script_command(command, answer); });
}

std::optional<LinkStatus> LoopbackRig::lastLinkStatus(int link) const {
    for (auto it = linkStatuses.rbegin(); it != linkStatuses.rend(); ++it) {
        if (it->link == link) {
            return *it;
        }
    }
    return std::nullopt;
}

// Searches from the newest sample back. One sample must hold all the bits at once; bits spread
// over two samples do not match, and an empty list matches the newest sample.
std::optional<VehicleTelemetry> LoopbackRig::lastTelemetryWith(
    std::initializer_list<VehicleState::Bit> bits) const {
    for (auto it = telemetry.rbegin(); it != telemetry.rend(); ++it) {
        bool all = true;
        for (const auto bit : bits) {
            all = all && it->state.has(bit);
        }
        if (all) {
            return *it;
        }
    }
    return std::nullopt;
}

// Searches from the oldest: for an inProgress answer followed by a final one under the same id, it
// returns the second. Progress alone gives nullopt.
std::optional<CommandAck> LoopbackRig::finalAck(std::uint64_t requestId) const {
    for (const auto& ack : missionRunAcks) {
        if (ack.requestId == requestId && ack.result != CommandResult::inProgress) {
            return ack;
        }
    }
    return std::nullopt;
}

}  // namespace kestrix::e2e
