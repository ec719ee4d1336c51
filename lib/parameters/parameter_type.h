#pragma once

#include <optional>

namespace kestrix {

// The MAVLink parameter types in MAVLink order: a member's position plus one is its
// MAV_PARAM_TYPE code, which parameter files carry. A parameter whose type is not known is
// treated as real32 wherever a type is needed.
enum class ParameterType {
    uint8,
    int8,
    uint16,
    int16,
    uint32,
    int32,
    uint64,
    int64,
    real32,
    real64,
};

inline constexpr ParameterType kDefaultParameterType = ParameterType::real32;

// The MAV_PARAM_TYPE code, 1 to 10.
constexpr int parameterTypeCode(ParameterType type) { return static_cast<int>(type) + 1; }

// None for a code that names no type.
constexpr std::optional<ParameterType> parameterTypeFromCode(int code) {
    if (code < 1 || code > 10) return std::nullopt;
    return static_cast<ParameterType>(code - 1);
}

// Every member except real32 and real64.
constexpr bool isIntegerType(ParameterType type) {
    return type != ParameterType::real32 && type != ParameterType::real64;
}

// The member's name, e.g. "uint8".
const char* parameterTypeName(ParameterType type);

// The lowest and highest value a parameter of this MAVLink type can hold.
double parameterTypeMinimum(ParameterType type);
double parameterTypeMaximum(ParameterType type);

}  // namespace kestrix
