/*
 * Maps each sensors section to the calibration it starts, and uses that same mapping to decide
 * which section a run belongs to.
 */
#include "vehicle_setup/sensors/calibration_sections.h"

namespace kestrix {

std::optional<CalibrationType> calibrationTypeFor(SensorsSection section) {
    switch (section) {
        case SensorsSection::compass: return CalibrationType::compass;
        case SensorsSection::gyroscope: return CalibrationType::gyro;
        case SensorsSection::accelerometer: return CalibrationType::accel;
        case SensorsSection::levelHorizon: return CalibrationType::level;
        case SensorsSection::airspeed: return CalibrationType::airspeed;
        case SensorsSection::pressure: return CalibrationType::pressure;
        case SensorsSection::compassMot: return CalibrationType::compassMot;
        // Listed instead of using a default label, so compilers that warn about unhandled enum
        // values can point out a new section.
        case SensorsSection::orientations:
        case SensorsSection::sensorSettings: break;
    }
    return std::nullopt;
}

bool calibrationBelongsTo(CalibrationType type, SensorsSection section) {
    // An empty result equals no type, so sections without a calibration match no run.
    return calibrationTypeFor(section) == type ||
           (section == SensorsSection::accelerometer && type == CalibrationType::accelSimple);
}

}  // namespace kestrix
