/*
 * Derives component lists and mask bits from the enum's numeric values: gps has value 2, so its
 * bit is 3.
 */
#include "telemetry/vehicle_health.h"

namespace kestrix {

const std::array<HealthComponent, 30>& allHealthComponents() {
    static const std::array<HealthComponent, 30> all = [] {
        std::array<HealthComponent, 30> components{};
        // Needs exactly 30 enumerators without gaps, values 0 to 29.
        for (int i = 0; i < 30; ++i)
            components[static_cast<std::size_t>(i)] = static_cast<HealthComponent>(i);
        return components;
    }();
    return all;
}

// Declared in bit order, starting at bit 1.
int healthComponentBit(HealthComponent component) { return static_cast<int>(component) + 1; }

}  // namespace kestrix
