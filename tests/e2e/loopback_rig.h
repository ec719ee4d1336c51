#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "native/kestrix_session.h"
#include "native/mavlink_ffi_data_source.h"
#include "simvehicle/simulator.h"

namespace kestrix::e2e {

// Opens a UDP link of the core on a free loopback port and adds a vehicle sending to it; the
// link id. The vehicle starts with the simulator.
int addLoopbackVehicle(MavlinkFfiDataSource& source, sim::Simulator& simulator,
                       const sim::VehicleConfig& vehicle, const sim::FaultSettings& faults = {});

// The application's main data source over the real core (libvantrel.so), and one simulated
// vehicle that sends to the core's UDP link on loopback. Everything the data source's streams
// deliver is collected from construction on.
class LoopbackRig {
  public:
    explicit LoopbackRig(sim::Autopilot autopilot);
    ~LoopbackRig();
    LoopbackRig(const LoopbackRig&) = delete;
    LoopbackRig& operator=(const LoopbackRig&) = delete;

    // Opens a UDP link on a free loopback port, then starts the vehicle sending to it. Returns
    // the link id.
    int connectAndStartVehicle();
    void stopVehicle();

    MavlinkFfiDataSource& source() { return *_source; }
    // The session, for the feature data sources a test builds over it.
    const std::shared_ptr<KestrixSession>& session() const { return _session; }
    sim::Simulator& simulator() { return _simulator; }
    // Runs `f` on the vehicle, on the simulator's thread.
    template <class F>
    auto withVehicle(F&& f) {
        return _simulator.with_vehicle(0, std::forward<F>(f));
    }
    sim::VehicleSnapshot snapshot();
    std::vector<sim::ReceivedCommand> receivedCommands();
    void scriptCommand(std::uint16_t command, sim::ScriptedAnswer answer);

    // The latest status of the link, if any arrived.
    std::optional<LinkStatus> lastLinkStatus(int link) const;
    // The latest telemetry that holds every field of `bits`.
    std::optional<VehicleTelemetry> lastTelemetryWith(std::initializer_list<VehicleState::Bit> bits) const;
    std::optional<CommandAck> finalAck(std::uint64_t requestId) const;

    std::vector<LinkStatus> linkStatuses;
    std::vector<VehicleTelemetry> telemetry;
    std::vector<FlightModeReport> flightModes;
    std::vector<CommandAck> missionRunAcks;
    std::vector<QString> streamErrors;

  private:
    sim::VehicleConfig _vehicle;
    sim::Simulator _simulator;
    std::shared_ptr<KestrixSession> _session;
    std::unique_ptr<MavlinkFfiDataSource> _source;
    std::vector<Subscription> _subscriptions;
    bool _vehicleRunning = false;
};

}  // namespace kestrix::e2e
