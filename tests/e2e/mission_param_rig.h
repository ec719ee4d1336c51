#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "native/kestrix_session.h"
#include "native/mavlink_ffi_data_source.h"
#include "native/vehicle_parameter_ffi_data_source.h"
#include "simvehicle/simulator.h"

namespace kestrix::e2e {

// The mission and parameter services over the real core (libvantrel.so), against simulated
// vehicles each sending to a UDP link of its own on loopback. Add the vehicles, then start.
class MissionParamRig {
  public:
    // `clock` times the mission download's wait; `speedup` is simulated seconds per real second
    // (the vehicles send each stream at most once per 10 ms real step).
    explicit MissionParamRig(Clock& clock = systemClock(), double speedup = 20);
    ~MissionParamRig();
    MissionParamRig(const MissionParamRig&) = delete;
    MissionParamRig& operator=(const MissionParamRig&) = delete;

    // Opens a core link on a free port and adds a vehicle sending to it; returns the link id.
    int addVehicle(const sim::VehicleConfig& vehicle, const sim::FaultSettings& faults = {});
    // Starts the vehicles and waits until the core reports telemetry of each.
    bool startAndWaitForVehicles(std::chrono::milliseconds limit = std::chrono::seconds(5));

    std::shared_ptr<MavlinkFfiDataSource> missions() const { return _missions; }
    std::shared_ptr<VehicleParameterFfiDataSource> parameters();
    // The session, for the feature data sources a test builds over it.
    const std::shared_ptr<KestrixSession>& session() const { return _session; }
    sim::Simulator& simulator() { return _simulator; }
    template <class F>
    auto withVehicle(std::size_t index, F&& f) {
        return _simulator.with_vehicle(index, std::forward<F>(f));
    }

  private:
    struct Added {
        int link;
        int system;
    };
    sim::Simulator _simulator;
    std::shared_ptr<KestrixSession> _session;
    std::shared_ptr<MavlinkFfiDataSource> _missions;
    std::shared_ptr<VehicleParameterFfiDataSource> _parameters;
    std::vector<Added> _added;
    std::vector<std::pair<int, int>> _seen;
    Subscription _telemetry;
    bool _running = false;
};

}  // namespace kestrix::e2e
