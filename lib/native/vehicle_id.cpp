/*
 * Converts a vehicle address between the application's ints and the core's byte-sized record
 * fields.
 */
#include "native/vehicle_id.h"

#include <cstdint>

namespace kestrix {

VehicleId VehicleId::fromNative(const KestrixVehicleId& record) {
    return VehicleId{record.link, record.system, record.component};
}

void VehicleId::writeTo(KestrixVehicleId& record) const {
    // The casts keep the low eight bits without a check, so each part must lie in 0..255: 256
    // would be written as 0.
    record.link = static_cast<std::uint8_t>(link);
    record.system = static_cast<std::uint8_t>(system);
    record.component = static_cast<std::uint8_t>(component);
    record.reserved = 0;
}

}  // namespace kestrix
