#include "native/param_type.h"

namespace kestrix {

std::optional<ParamType> paramTypeFromAbi(std::int32_t number) {
    if (number < 1 || number > 10) return std::nullopt;
    return static_cast<ParamType>(number);
}

ParameterType toParameterType(ParamType type) {
    switch (type) {
        case ParamType::uint8:
            return ParameterType::uint8;
        case ParamType::int8:
            return ParameterType::int8;
        case ParamType::uint16:
            return ParameterType::uint16;
        case ParamType::int16:
            return ParameterType::int16;
        case ParamType::uint32:
            return ParameterType::uint32;
        case ParamType::int32:
            return ParameterType::int32;
        case ParamType::uint64:
            return ParameterType::uint64;
        case ParamType::int64:
            return ParameterType::int64;
        case ParamType::real32:
            return ParameterType::real32;
        case ParamType::real64:
            return ParameterType::real64;
    }
    return ParameterType::real32;
}

ParamType toParamType(ParameterType type) {
    switch (type) {
        case ParameterType::uint8:
            return ParamType::uint8;
        case ParameterType::int8:
            return ParamType::int8;
        case ParameterType::uint16:
            return ParamType::uint16;
        case ParameterType::int16:
            return ParamType::int16;
        case ParameterType::uint32:
            return ParamType::uint32;
        case ParameterType::int32:
            return ParamType::int32;
        case ParameterType::uint64:
            return ParamType::uint64;
        case ParameterType::int64:
            return ParamType::int64;
        case ParameterType::real32:
            return ParamType::real32;
        case ParameterType::real64:
            return ParamType::real64;
    }
    return ParamType::real32;
}

}  // namespace kestrix
