#pragma once

#include "vehicle_setup/safety/safety_config.h"

namespace kestrix {

// The failsafe and flight-safety blocks of an ArduPilot vehicle of a known type.
ArduPilotSafetyConfig arduPilotSafetyBlocks(ArduPilotVehicle vehicle, const ParameterSet& params);

// The choices of RTL_AUTOLAND, shown by the flight-safety and the return pages.
const std::vector<std::pair<long long, QString>>& rtlAutolandChoices();

}  // namespace kestrix
