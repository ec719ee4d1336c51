#pragma once

#include "parameters/parameter_set.h"
#include "parameters/vehicle_target.h"

namespace kestrix {

// Whether the ArduPilot rules build a section: the vehicle says it is an ArduPilot, or it does
// not say and its parameters hold ArduPilot's own system id parameter.
inline bool usesArduPilotRules(AutopilotKind kind, const ParameterSet& params) {
    return kind == AutopilotKind::arduPilot ||
           (kind == AutopilotKind::unknown && params.has(QStringLiteral("SYSID_THISMAV")));
}

}  // namespace kestrix
