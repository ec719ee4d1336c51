#pragma once

#include "vehicle_setup/safety/safety_config.h"

namespace kestrix {

// The failsafe and flight-safety blocks of an ArduPilot vehicle of a known type.
ArduPilotSafetyConfig arduPilotSafetyBlocks(ArduPilotVehicle vehicle, const ParameterSet& params);

}  // namespace kestrix
