#pragma once

#include "parameters/parameter_set.h"
#include "vehicle_setup/actuators/actuator_config.h"

namespace kestrix {

// The ArduPilot servo outputs and frame from the parameters (edits laid over): one "SERVO"
// group and a frame geometry whose motors come from a fixed layout per frame class and type.
ActuatorConfig buildArduPilotActuators(const ParameterSet& parameters);

}  // namespace kestrix
