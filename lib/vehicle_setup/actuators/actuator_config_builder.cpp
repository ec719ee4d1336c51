/*
 * Hands the parameters to the ArduPilot or the PX4 builder, leaving the choice to
 * usesArduPilotRules, which gets the parameters as well as the reported kind.
 */
#include "vehicle_setup/actuators/actuator_config_builder.h"
#include "vehicle_setup/core/autopilot_rules.h"

#include "vehicle_setup/actuators/ardupilot_actuator_builder.h"
#include "vehicle_setup/actuators/px4_actuator_builder.h"

namespace kestrix {

ActuatorConfig buildActuatorConfig(AutopilotKind kind, const ParameterSet& parameters) {
    const bool arduPilot =
        usesArduPilotRules(kind, parameters);
    return arduPilot ? buildArduPilotActuators(parameters) : buildPx4Actuators(parameters);
}

}  // namespace kestrix
