#pragma once

#include <QSet>
#include <vector>

#include "parameters/parameter_set.h"
#include "vehicle_setup/actuators/actuator_config.h"

namespace kestrix {

// The PX4 outputs and airframe geometry from the parameters (edits laid over). Pure; never
// fails on missing parameters.
ActuatorConfig buildPx4Actuators(const ParameterSet& parameters);

// Every field of the config: motor count, each motor's x, y and direction, surface count,
// surfaces, frame fields, then per group its configure and timer fields and its channels'.
std::vector<EditableField> actuatorFields(const ActuatorConfig& config);
// Names of the fields that need a reboot.
QSet<QString> actuatorRebootParams(const ActuatorConfig& config);

}  // namespace kestrix
