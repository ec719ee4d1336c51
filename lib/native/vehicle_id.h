#pragma once

#include "kestrix_core.h"

namespace kestrix {

// The address of one vehicle: the link the core opened, the MAVLink system id and component
// id. Every request of the application uses component 0, the vehicle's autopilot.
struct VehicleId {
    int link = 0;
    int system = 0;
    int component = 0;

    bool operator==(const VehicleId&) const = default;

    // Reads bytes 0 to 2; the reserved byte is ignored.
    static VehicleId fromNative(const KestrixVehicleId& record);
    // Writes all four bytes, the reserved one as 0.
    void writeTo(KestrixVehicleId& record) const;
};

}  // namespace kestrix
