#pragma once

#include <functional>
#include <optional>

#include "core/stream.h"
#include "telemetry/telemetry_state.h"

namespace kestrix {

// The application's vehicle table as the setup views read it: the latest state and its changes.
struct LiveTelemetry {
    std::function<TelemetryState()> current;
    Stream<TelemetryState> changes;
};

// The RC status of the vehicle, none when it is not in the table.
inline std::optional<RcStatus> rcStatusOf(const TelemetryState& state, int systemId) {
    if (const DroneStatus* drone = state.vehicles.find(systemId)) return drone->rc;
    return std::nullopt;
}

// At least one channel holds a value.
inline bool rcReceived(const std::optional<RcStatus>& rc) {
    if (!rc) return false;
    for (const auto& v : rc->channels) {
        if (v) return true;
    }
    return false;
}

}  // namespace kestrix
