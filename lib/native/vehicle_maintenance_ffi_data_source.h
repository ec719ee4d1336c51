#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "native/command.h"
#include "native/kestrix_session.h"
#include "parameters/vehicle_maintenance_data_source.h"

namespace kestrix {

// The final answer to a maintenance command; nothing for an answer in progress or of another
// command. An RC-calibration command the autopilot does not support counts as done.
std::optional<MaintenanceAck> maintenanceAckFromNative(const CommandAck& ack);

// Reboot, parameter reset and RC calibration start and end, through the command bridge, which
// the session always runs. Keeps only its request counter.
class VehicleMaintenanceFfiDataSource final : public VehicleMaintenanceDataSource {
  public:
    static constexpr std::uint64_t kRequestIdBase = std::uint64_t{1} << 43;

    explicit VehicleMaintenanceFfiDataSource(std::shared_ptr<KestrixSession> session);

    std::uint64_t send(MaintenanceCommand command, int linkId, int systemId) override;
    Stream<MaintenanceAck> acks() override;

  private:
    std::shared_ptr<KestrixSession> _session;
    std::uint64_t _counter = kRequestIdBase;
};

}  // namespace kestrix
