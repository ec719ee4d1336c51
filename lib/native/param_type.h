#pragma once

#include <cstdint>
#include <optional>

#include "parameters/parameter_type.h"

namespace kestrix {

// The core's parameter types; the ABI numbers are the MAV_PARAM_TYPE codes.
enum class ParamType {
    uint8 = 1,
    int8 = 2,
    uint16 = 3,
    int16 = 4,
    uint32 = 5,
    int32 = 6,
    uint64 = 7,
    int64 = 8,
    real32 = 9,
    real64 = 10,
};

// No type for a number that matches no member; there is no fallback.
std::optional<ParamType> paramTypeFromAbi(std::int32_t number);

// The two enumerations hold the same members in the same order and convert member for member.
ParameterType toParameterType(ParamType type);
ParamType toParamType(ParameterType type);

}  // namespace kestrix
