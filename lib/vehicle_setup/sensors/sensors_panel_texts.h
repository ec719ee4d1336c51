#pragma once

#include <QString>

#include "vehicle_setup/sensors/sensors_config.h"

namespace kestrix {

// The panel title of a sensors section; also the PX4 sidebar's label for it.
QString sensorsSectionTitle(SensorsSection section, const SensorsConfig& config);
// The start button of a calibration section; empty for orientations and sensor settings.
QString sensorsButtonLabel(SensorsSection section, const SensorsConfig& config);
// What the operator does during the calibration; empty for orientations and sensor settings.
QString sensorsHelpText(SensorsSection section, const SensorsConfig& config);
// "Compass 2 (secondary, external)".
QString compassLabel(const ArduPilotCompass& compass);

}  // namespace kestrix
