#pragma once

#include <QString>
#include <optional>

#include "parameters/parameter_type.h"

namespace kestrix {

// A parameter value for the apply dialog and the failure texts: "—" when absent; integer types
// and integral untyped values as whole numbers; otherwise at most four decimals, trailing zeros
// and a bare point removed.
QString formatParamValue(std::optional<double> value, std::optional<ParameterType> type);

}  // namespace kestrix
