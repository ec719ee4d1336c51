#pragma once

#include <optional>

#include "native/calibration_progress.h"
#include "vehicle_setup/sensors/sensors_config.h"

namespace kestrix {

// The calibration a sensors section starts; none for orientations and sensor settings.
std::optional<CalibrationType> calibrationTypeFor(SensorsSection section);

// Whether a run belongs under the section's panel (the simple accelerometer calibration
// belongs to the accelerometer).
bool calibrationBelongsTo(CalibrationType type, SensorsSection section);
inline bool calibrationBelongsTo(const CalibrationProgress& progress, SensorsSection section) {
    return calibrationBelongsTo(progress.type, section);
}

}  // namespace kestrix
