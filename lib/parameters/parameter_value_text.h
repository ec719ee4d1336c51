#pragma once

#include <QString>
#include <optional>

#include "parameters/parameter_metadata.h"
#include "parameters/parameter_type.h"

namespace kestrix {

// A parameter value as the operator reads it: integer types as whole numbers (halves away from
// zero); reals with the description's decimal places when 0 to 12, else float32Text.
QString parameterNumberText(std::optional<ParameterType> type, const ParameterMeta* meta, double value);

// At most seven significant digits, so single-precision noise does not show: 0.1f gives "0.1",
// 1e9 "1.000000e+9", 3.14159265 "3.141593".
QString float32Text(double value);

// The option's name when the value has one, else the number followed by the units.
QString parameterValueText(std::optional<ParameterType> type, const ParameterMeta* meta, double value);

}  // namespace kestrix
