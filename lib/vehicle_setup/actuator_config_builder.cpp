/*
 * Chooses between the ArduPilot and PX4 builders for a parameter set.
 */
#include "vehicle_setup/actuator_config_builder.h"

#include "vehicle_setup/ardupilot_actuator_builder.h"
#include "vehicle_setup/px4_actuator_builder.h"

namespace kestrix {

ActuatorConfig buildActuatorConfig(AutopilotKind kind, const ParameterSet& parameters) {
    // The parameter counts only while the kind is unknown; a known kind decides alone.
    const bool arduPilot =
        kind == AutopilotKind::arduPilot || (kind == AutopilotKind::unknown && parameters.has("SYSID_THISMAV"));
    return arduPilot ? buildArduPilotActuators(parameters) : buildPx4Actuators(parameters);
}

}  // namespace kestrix
