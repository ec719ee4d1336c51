#include "native/vehicle_sensor.h"

namespace kestrix {

const std::array<VehicleSensor, 30>& allVehicleSensors() {
    static const std::array<VehicleSensor, 30> sensors = [] {
        std::array<VehicleSensor, 30> all{};
        for (std::size_t i = 0; i < all.size(); ++i) {
            all[i] = static_cast<VehicleSensor>(i);
        }
        return all;
    }();
    return sensors;
}

std::uint32_t vehicleSensorBit(VehicleSensor sensor) {
    const auto index = static_cast<std::uint32_t>(sensor);
    // Bit 28 is the pre-arm check: the two sensors after it sit one bit higher.
    const auto bit = index < 28 ? index : index + 1;
    return std::uint32_t{1} << bit;
}

}  // namespace kestrix
