#pragma once

#include <QString>

#include "parameters/parameter_set.h"
#include "telemetry/autopilot_kind.h"
#include "vehicle_setup/core/ordered_map.h"
#include "vehicle_setup/radio/rc_calibration_types.h"

namespace kestrix {

// ArduPilot names for an ArduPilot target, PX4 names for a PX4 one; an unknown autopilot is
// taken for ArduPilot when its set holds RCMAP_ROLL.
bool usesArduPilotRcNames(const ParameterSet& parameters, AutopilotKind kind);

// The parameter edits of a finished calibration, in write order. Only parameters the vehicle
// has and whose value would change are proposed.
OrderedMap<double> radioCalibrationEdits(const RcCalibrationResult& result, const ParameterSet& parameters,
                                         AutopilotKind kind);

}  // namespace kestrix
