#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace kestrix {

// The missing-value text of every readout.
inline const QString kNoValue = QStringLiteral("—");

// x in fixed-point notation with this many decimals (0 to 20), a tie rounded away from zero
// (-3.25 gives "-3.3"); a negative value that rounds to zero keeps its "-" ("-0.0"). The
// text of a non-finite x is "—".
QString toFixed(double x, int decimals);

// A reading that is NaN or infinite counts as missing.
std::optional<double> finiteOrNone(std::optional<double> value);

// x with one decimal; "+" in front of a positive value, and no "-" on a value that reads as
// zero (-0.04 gives 0.0).
QString formatSigned(double x);
// Whole degrees, rounded half away from zero: "+12°", "0°", "-5°".
QString formatSignedDegrees(double radians);
// A compass heading as three digits: 359.6 gives "000°", -10 gives "350°".
QString formatHeadingDegrees(double degrees);

// "12.3 m/s", or "—" when missing or not finite.
QString airspeedReadout(std::optional<double> speed);
// "+1.2 m/s", or "—" when missing or not finite.
QString climbReadout(std::optional<double> rate);

// The value with this many decimals followed by the suffix, or "—" when missing or not
// finite; a value that reads as zero has no "-".
QString fixedReadout(std::optional<double> value, int decimals, QStringView suffix);

}  // namespace kestrix
