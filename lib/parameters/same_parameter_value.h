#pragma once

#include "parameters/parameter_type.h"

namespace kestrix {

// The one rule by which parameter values are compared. Integer types: equal when both round
// (halves away from zero) to the same integer. real32 and real64: equal when they differ by at
// most 1e-6 x max(1, |reference|); never when either is NaN. The tolerance scales with the
// reference alone, so the caller chooses which side that is.
bool sameParameterValue(double value, double reference, ParameterType type);

}  // namespace kestrix
