#pragma once

#include <QString>
#include <cstdint>

#include "core/stream.h"
#include "parameters/maintenance_command.h"

namespace kestrix {

// A vehicle's final answer to a maintenance command. success: the result is accepted (for the
// RC-calibration command also unsupported); result: the name of the command result
// ("accepted", "denied", "timeout", ...).
struct MaintenanceAck {
    std::uint64_t requestId = 0;
    bool success = false;
    QString result;

    bool operator==(const MaintenanceAck&) const = default;
};

// The native maintenance commands. Event loop only.
class VehicleMaintenanceDataSource {
  public:
    virtual ~VehicleMaintenanceDataSource() = default;

    // Sends the command to component 0 of (linkId, systemId) under a new request id of the
    // data source's own counter and returns that id. Throws the binding's errors.
    virtual std::uint64_t send(MaintenanceCommand command, int linkId, int systemId) = 0;
    // Final acknowledgements of maintenance commands only, of every vehicle.
    virtual Stream<MaintenanceAck> acks() = 0;
};

}  // namespace kestrix
