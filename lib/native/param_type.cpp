/*
 * Converts between ABI numbers, ParamType and ParameterType through their common numeric codes.
 */
#include "native/param_type.h"

namespace kestrix {

std::optional<ParamType> paramTypeFromAbi(std::int32_t number) {
    // The members run from 1 to 10 without gaps, so this range check is enough for the cast; 0 and
    // 11 give no type.
    if (number < 1 || number > 10) return std::nullopt;
    return static_cast<ParamType>(number);
}

// Both enumerations stand for the MAV_PARAM_TYPE codes.
ParameterType toParameterType(ParamType type) {
    return parameterTypeFromCode(static_cast<int>(type)).value_or(kDefaultParameterType);
}

ParamType toParamType(ParameterType type) { return static_cast<ParamType>(parameterTypeCode(type)); }

}  // namespace kestrix
