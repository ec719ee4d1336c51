#include "parameters/parameter_type.h"

namespace kestrix {

const char* parameterTypeName(ParameterType type) {
    switch (type) {
        case ParameterType::uint8:
            return "uint8";
        case ParameterType::int8:
            return "int8";
        case ParameterType::uint16:
            return "uint16";
        case ParameterType::int16:
            return "int16";
        case ParameterType::uint32:
            return "uint32";
        case ParameterType::int32:
            return "int32";
        case ParameterType::uint64:
            return "uint64";
        case ParameterType::int64:
            return "int64";
        case ParameterType::real32:
            return "real32";
        case ParameterType::real64:
            return "real64";
    }
    return "real32";
}

}  // namespace kestrix
