/*
 * Gives each parameter type its name and the lowest and highest value it can hold. The limits are
 * doubles, the form parameter values are held in, so the upper limits of the 64-bit integers are
 * the nearest doubles below the true ones.
 */
#include "parameters/parameter_type.h"

#include <QtGlobal>
#include <limits>

namespace kestrix {

// The names are string literals, so the pointer stays valid and must not be freed.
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
    // Reached only by a value outside the enum, which is named like the default type.
    return "real32";
}

double parameterTypeMinimum(ParameterType type) {
    switch (type) {
        case ParameterType::uint8:
        case ParameterType::uint16:
        case ParameterType::uint32:
        case ParameterType::uint64: return 0.0;
        case ParameterType::int8: return std::numeric_limits<qint8>::min();
        case ParameterType::int16: return std::numeric_limits<qint16>::min();
        case ParameterType::int32: return std::numeric_limits<qint32>::min();
        // This is -2^63, a power of two, so the conversion to double is exact.
        case ParameterType::int64: return static_cast<double>(std::numeric_limits<qint64>::min());
        // The negated maximum is used because min() of a floating type is its smallest positive
        // normal value, not its lowest.
        case ParameterType::real32: return -static_cast<double>(std::numeric_limits<float>::max());
        case ParameterType::real64: return std::numeric_limits<double>::lowest();
    }
    return std::numeric_limits<double>::lowest();
}

double parameterTypeMaximum(ParameterType type) {
    switch (type) {
        case ParameterType::uint8: return std::numeric_limits<quint8>::max();
        case ParameterType::uint16: return std::numeric_limits<quint16>::max();
        case ParameterType::uint32: return std::numeric_limits<quint32>::max();
        // The largest double that still fits; 2^64 itself would not.
        case ParameterType::uint64: return 18446744073709549568.0;
        case ParameterType::int8: return std::numeric_limits<qint8>::max();
        case ParameterType::int16: return std::numeric_limits<qint16>::max();
        case ParameterType::int32: return std::numeric_limits<qint32>::max();
        // 2^63 - 1024, the largest double below 2^63. The true maximum, 2^63 - 1, has no double of
        // its own and would round up to 2^63, which no longer fits.
        case ParameterType::int64: return 9223372036854774784.0;
        case ParameterType::real32: return static_cast<double>(std::numeric_limits<float>::max());
        case ParameterType::real64: return std::numeric_limits<double>::max();
    }
    return std::numeric_limits<double>::max();
}

}  // namespace kestrix
