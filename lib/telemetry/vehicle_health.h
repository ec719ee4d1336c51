#pragma once

#include <QList>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "native/vehicle_sensor.h"

namespace kestrix {

// The PX4 health components, in declaration order (bit 1 first, bit 30 last).
enum class HealthComponent {
    absolutePressure,
    differentialPressure,
    gps,
    opticalFlow,
    visionPosition,
    distanceSensor,
    remoteControl,
    motorsEscs,
    utm,
    logging,
    battery,
    communicationLinks,
    rateController,
    attitudeController,
    positionController,
    attitudeEstimate,
    localPositionEstimate,
    mission,
    avoidance,
    system,
    camera,
    gimbal,
    payload,
    globalPositionEstimate,
    storage,
    parachute,
    magnetometer,
    accelerometer,
    gyro,
    openDroneId,
};

const std::array<HealthComponent, 30>& allHealthComponents();
// The bit index of the component in the PX4 health and arming masks.
int healthComponentBit(HealthComponent component);

enum class CheckSeverity {
    warning,
    error,
};

// What a PX4 arming-check summary says: the modes it covers, those it may arm in, and the
// components it reports, each with its worst severity (in component order).
struct ArmingCheckReport {
    std::set<std::uint32_t> knownModes{};
    std::set<std::uint32_t> armableModes{};
    std::map<HealthComponent, CheckSeverity> problems{};

    bool operator==(const ArmingCheckReport&) const = default;
};

// A vehicle's merged health. prearmPassed is absent while no system status arrived or the
// vehicle does not report the pre-arm check; armingReport is present once a PX4 arming
// summary arrived.
struct VehicleHealth {
    int systemId = 0;
    std::optional<bool> prearmPassed{};
    QList<VehicleSensor> unhealthySensors{};
    std::optional<ArmingCheckReport> armingReport{};

    bool operator==(const VehicleHealth&) const = default;
};

}  // namespace kestrix
