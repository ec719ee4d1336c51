#pragma once

#include "parameters/parameter_set.h"
#include "telemetry/autopilot_kind.h"
#include "vehicle_setup/actuators/actuator_config.h"

namespace kestrix {

// ArduPilot rules when the vehicle says so, or when it is unknown and has SYSID_THISMAV;
// PX4 rules otherwise.
ActuatorConfig buildActuatorConfig(AutopilotKind kind, const ParameterSet& parameters);

}  // namespace kestrix
