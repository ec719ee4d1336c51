/*
 * Compares two parameter values by the rule for their type.
 */
#include "parameters/same_parameter_value.h"

#include <algorithm>
#include <cmath>

namespace kestrix {

bool sameParameterValue(double value, double reference, ParameterType type) {
    if (std::isnan(value) || std::isnan(reference)) return false;
    if (isIntegerType(type)) return std::round(value) == std::round(reference);
    // A reference of 200 allows 0.0002; one of 0.5 allows 0.000001.
    return std::abs(value - reference) <= 1e-6 * std::max(1.0, std::abs(reference));
}

}  // namespace kestrix
