#include "mission/command_values.h"

#include <cmath>

namespace kestrix {

namespace {

// Halfway between FLT_MAX and the next power of two: from here on a double rounds to
// infinity as a float.
constexpr double kFloatOverflow = 0x1.ffffffp127;

std::optional<double> parseReal(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool altitudeFitsMavlinkFloat(double value) {
    if (!std::isfinite(value) || value <= 0.0 || value >= kFloatOverflow) {
        return false;
    }
    return static_cast<float>(value) > 0.0F;
}

std::optional<double> parseChangeAltitude(const QString& text) {
    const auto value = parseReal(text);
    if (!value || !altitudeFitsMavlinkFloat(*value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseChangeSpeedKmh(const QString& text) {
    const auto value = parseReal(text);
    if (!value || !std::isfinite(*value) || *value < kChangeSpeedMinKmh || *value > kChangeSpeedMaxKmh) {
        return std::nullopt;
    }
    return *value / 3.6;
}

}  // namespace kestrix
