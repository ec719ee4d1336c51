#pragma once

#include <QDateTime>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/cubit.h"
#include "telemetry/drone_status.h"
#include "telemetry/vehicle_health.h"
#include "telemetry/vehicle_health_bloc.h"
#include "telemetry/vehicle_message.h"

namespace kestrix {

enum class ArmingReadiness {
    armed,
    ready,
    readyWithWarnings,
    notReady,
    unknown,
};

// The custom mode of the vehicle's current mode among its available modes; absent when its
// mode is not among them.
std::optional<std::uint32_t> currentCustomMode(const DroneStatus& status);

// Armed wins; then PX4's arming report when it covers the current mode; else the pre-arm bit
// with the unhealthy sensors.
ArmingReadiness armingReadinessOf(std::optional<std::uint32_t> customMode, const VehicleHealth* health,
                                  bool armed);

// The readiness of a vehicle as a screen shows it, with the health holder's state (none
// without a holder). A screen that shows it listens to the holder's stream as well.
ArmingReadiness watchArmingReadiness(const Cubit<VehicleHealthState>* health, const DroneStatus& status);

// The vehicle's recent warning and error texts about arming (within 90 s of now), newest
// first, each text once.
std::vector<VehicleMessage> armingProblemMessages(const std::vector<VehicleMessage>& messages,
                                                  const QDateTime& now, int systemId);

}  // namespace kestrix
