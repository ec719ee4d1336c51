#pragma once

#include <QString>
#include <optional>

namespace kestrix {

// True when the altitude is finite and above 0 and stays so as a 32-bit float, the width a
// MAVLink command carries it in.
bool altitudeFitsMavlinkFloat(double value);

// The altitude in metres of an operator's entry, or none. No upper bound.
std::optional<double> parseChangeAltitude(const QString& text);
// The error under an altitude entry that does not parse.
inline const char* const kAltitudeFieldError = "請輸入大於 0 的高度";

// The speed in m/s of an entry in km/h within 18..72, or none.
std::optional<double> parseChangeSpeedKmh(const QString& text);

inline constexpr double kChangeSpeedMinKmh = 18.0;
inline constexpr double kChangeSpeedMaxKmh = 72.0;

}  // namespace kestrix
