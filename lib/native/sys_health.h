#pragma once

#include <QList>
#include <cstdint>

#include "kestrix_core.h"
#include "native/vehicle_id.h"
#include "native/vehicle_sensor.h"

namespace kestrix {

// One health report of a vehicle: the sensors present, enabled and healthy, as MAVLink system
// status sensor masks.
struct SysHealth {
    VehicleId vehicle;
    std::uint32_t present = 0;
    std::uint32_t enabled = 0;
    std::uint32_t health = 0;

    bool operator==(const SysHealth&) const = default;

    static SysHealth fromNative(const KestrixSysHealth& record);
};

// A health report as vehicle health takes it; the link is not carried.
struct SysHealthModel {
    int systemId = 0;
    std::uint32_t present = 0;
    std::uint32_t enabled = 0;
    std::uint32_t health = 0;

    bool operator==(const SysHealthModel&) const = default;

    // The sensors present and enabled but not healthy, in declaration order. A sensor that is
    // not present, or present but not enabled, is never unhealthy.
    QList<VehicleSensor> unhealthySensors() const;

    static SysHealthModel fromNative(const SysHealth& health);
};

}  // namespace kestrix
