/*
 * Read-only queries on one state value, computed from its maps at each call.
 */
#include "telemetry/telemetry_state.h"

namespace kestrix {

// Also null when the selected id has no entry in the table.
const DroneStatus* TelemetryState::selected() const {
    return selectedSystemId ? vehicles.find(*selectedSystemId) : nullptr;
}

VehicleFreshness TelemetryState::freshnessOf(int systemId) const {
    const VehicleFreshness* level = freshness.find(systemId);
    return level ? *level : VehicleFreshness::online;
}

std::vector<DroneStatus> TelemetryState::positioned() const {
    // Holds copies, so unlike the pointer from selected() the result may outlive this state.
    std::vector<DroneStatus> result;
    for (const auto& [id, status] : vehicles) {
        if (status.position) result.push_back(status);
    }
    return result;
}

std::vector<DroneStatus> TelemetryState::inFailsafe() const {
    std::vector<DroneStatus> result;
    for (const auto& [id, status] : vehicles) {
        if (status.failsafeFlags != 0) result.push_back(status);
    }
    return result;
}

}  // namespace kestrix
