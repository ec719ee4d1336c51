#pragma once

#include <QString>
#include <optional>

#include "parameters/parameter_set.h"
#include "telemetry/autopilot_kind.h"
#include "vehicle_setup/core/ordered_map.h"
#include "vehicle_setup/radio/rc_calibration_types.h"

namespace kestrix {

// What the finished run left in the setup page's pending changes.
struct RcCalibrationOutcome {
    int proposedEdits = 0;  // edits the result differed from the vehicle by
    int pendingEdits = 0;   // of those, still waiting in the pending changes
    bool armed = false;     // the vehicle is armed now: the page dropped the edits

    bool operator==(const RcCalibrationOutcome&) const = default;
};

// The finished run's edits against the downloaded parameters, and how many of them wait in
// `pending` with the run's value (edits sent while the vehicle was armed were dropped).
RcCalibrationOutcome rcCalibrationOutcome(const RcCalibrationResult& result, const ParameterSet& parameters,
                                          AutopilotKind kind, const OrderedMap<double>& pending,
                                          bool armed = false);

// The operator prompt of a step; stickMode 1 puts throttle on the right stick, 2 on the left.
// Empty without a step.
QString rcCalibrationPrompt(std::optional<RcCalStep> step, int stickMode, bool centeredThrottle,
                            const std::optional<QString>& message, RcCalibrationOutcome outcome = {});

}  // namespace kestrix
