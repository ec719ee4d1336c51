#include "flight_view/readout_format.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestrix {

namespace {

// Far beyond any angle a vehicle reports; keeps the integer conversion defined.
constexpr double kWholeLimit = 1.0e9;

long long wholeNumber(double rounded) {
    return static_cast<long long>(std::clamp(rounded, -kWholeLimit, kWholeLimit));
}

}  // namespace

QString toFixed(double x, int decimals) {
    if (!std::isfinite(x)) return kNoValue;
    decimals = std::clamp(decimals, 0, 20);
    // The exact binary value has no digit beyond these that could turn a near-tie into a tie:
    // a double next to a tie differs from it well within 25 further places.
    const int precision = decimals + 25;
    const double magnitude = std::abs(x);
    const int length = std::snprintf(nullptr, 0, "%.*f", precision, magnitude);
    QByteArray digits(length + 1, '\0');
    std::snprintf(digits.data(), digits.size(), "%.*f", precision, magnitude);
    digits.truncate(length);
    const qsizetype point = digits.indexOf('.');
    const qsizetype keep = point + (decimals > 0 ? decimals + 1 : 0);
    const bool roundUp = digits[point + decimals + 1] >= '5';
    digits.truncate(keep);
    if (roundUp) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] == '.') continue;
            if (digits[i] == '9') {
                digits[i] = '0';
                continue;
            }
            digits[i] = static_cast<char>(digits[i] + 1);
            break;
        }
        if (i < 0) digits.prepend('1');
    }
    QString text = QString::fromLatin1(digits);
    if (std::signbit(x) && x != 0.0) text.prepend(u'-');
    return text;
}

std::optional<double> finiteOrNone(std::optional<double> value) {
    if (value && std::isfinite(*value)) return value;
    return std::nullopt;
}

QString formatSigned(double x) {
    if (!std::isfinite(x)) return kNoValue;
    QString text = toFixed(x, 1);
    if (text.toDouble() == 0.0) {
        if (text.startsWith(u'-')) text.remove(0, 1);
        return text;
    }
    if (x > 0) text.prepend(u'+');
    return text;
}

QString formatSignedDegrees(double radians) {
    const double degrees = radians * 180.0 / M_PI;
    if (!std::isfinite(degrees)) return kNoValue;
    const long long n = wholeNumber(std::round(degrees));
    if (n < 1) return QStringLiteral("%1°").arg(n);
    return QStringLiteral("+%1°").arg(n);
}

QString formatHeadingDegrees(double degrees) {
    if (!std::isfinite(degrees)) return kNoValue;
    double m = std::fmod(degrees, 360.0);
    if (m < 0) m += 360.0;
    // A tiny negative remainder plus 360 may round up to 360 itself; the modulo below folds it.
    const long long n = wholeNumber(std::round(m)) % 360;
    return QStringLiteral("%1°").arg(n, 3, 10, QLatin1Char('0'));
}

QString airspeedReadout(std::optional<double> speed) { return fixedReadout(speed, 1, u" m/s"); }

QString climbReadout(std::optional<double> rate) {
    const auto value = finiteOrNone(rate);
    if (!value) return kNoValue;
    return formatSigned(*value) + QStringLiteral(" m/s");
}

QString fixedReadout(std::optional<double> value, int decimals, QStringView suffix) {
    const auto finite = finiteOrNone(value);
    if (!finite) return kNoValue;
    QString text = toFixed(*finite, decimals);
    // A vehicle standing at home reads 0.0 m, not -0.0 m.
    if (text.startsWith(u'-') && text.toDouble() == 0.0) text.remove(0, 1);
    return text + suffix.toString();
}

}  // namespace kestrix
