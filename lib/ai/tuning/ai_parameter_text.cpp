/*
 * Turns parameter values into the text lines of a tuning request. Both list builders collect
 * names, sort them and look up each type in the snapshot, then hand type and value to one number
 * formatter, so a value reads the same in either list. Fractions and large magnitudes go on to a
 * helper that imitates JavaScript's toPrecision(7).
 */
#include "ai/tuning/ai_parameter_text.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "parameters/parameter_metadata.h"

namespace kestrix {

namespace {

std::optional<ParameterType> typeIn(const ParameterSet& set, const QString& name) {
    const auto it = set.types().constFind(name);
    if (it == set.types().constEnd()) return std::nullopt;
    return *it;
}

// Whether the value lies exactly halfway between two seven-digit texts. printf rounds such a
// tie to even; toPrecision rounds it away from zero.
bool isSevenDigitTie(double value) {
    // Without the sign, index 0 is the first digit, 1 the point and 8 the eighth significant
    // digit.
    char exact[96];
    std::snprintf(exact, sizeof exact, "%.60e", std::abs(value));
    // "d.dddddd5000…e±x": the eighth significant digit is a 5 and nothing follows it.
    if (exact[8] != '5') return false;
    for (const char* digit = exact + 9; *digit != 'e'; ++digit) {
        if (*digit != '0') return false;
    }
    return true;
}

// Seven significant digits the way ECMAScript's toPrecision(7) writes them.
QString sevenDigits(double value) {
    // One representable step away from zero takes a tie past the halfway point, so both printf
    // calls round it outward: 1000000.5 gives "1000001", not "1000000".
    if (isSevenDigitTie(value)) value = std::nextafter(value, value > 0 ? HUGE_VAL : -HUGE_VAL);
    char exponential[64];
    std::snprintf(exponential, sizeof exponential, "%.6e", value);
    const char* e = std::strchr(exponential, 'e');
    // Read from the rounded text so that a carry counts: 9.9999999 prints as "1.000000e+01", and
    // exponent 1 then gives "10.00000" with seven digits, not eight.
    const int exponent = std::atoi(e + 1);
    if (exponent < -6 || exponent >= 7) {
        QString text = QString::fromLatin1(exponential, static_cast<int>(e - exponential));
        // The exponent is rebuilt because printf pads it to two digits: "e-07" must read "e-7".
        return text + QStringLiteral("e") + (exponent < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
               QString::number(std::abs(exponent));
    }
    char fixed[64];
    std::snprintf(fixed, sizeof fixed, "%.*f", 6 - exponent, value);
    return QString::fromLatin1(fixed);
}

}  // namespace

QString formatParameterValue(std::optional<ParameterType> type, double value) {
    if (std::isfinite(value)) {
        // The finite check above keeps NaN and infinities away from these integer casts, whatever
        // the type.
        if (type && isIntegerType(*type)) return QString::number(static_cast<long long>(std::round(value)));
        if (value == std::trunc(value) && (value == 0.0 || std::abs(value) < 1e9))
            return QString::number(static_cast<long long>(value));
    }
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString text = sevenDigits(value);
    if (text.contains(QLatin1Char('e'))) return text;
    // Zeros are dropped only behind a point; 1234569.6 gives "1234570", whose last zero is part of
    // the number.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text;
}

QString formatParameterSnapshot(const ParameterSet& snapshot) {
    QStringList names;
    for (const auto& [name, value] : snapshot.values()) {
        if (!isInternalParameter(name)) names << name;
    }
    std::sort(names.begin(), names.end());
    QStringList lines;
    lines.reserve(names.size());
    for (const QString& name : names)
        lines << name + QLatin1Char('=') + formatParameterValue(typeIn(snapshot, name), *snapshot[name]);
    return lines.join(QLatin1Char('\n'));
}

QString formatParameterChanges(const ParameterSet& snapshot, const ParameterValues& current) {
    QStringList names;
    // A parameter found only in the snapshot gives no line.
    for (const auto& [name, value] : current) names << name;
    std::sort(names.begin(), names.end());
    QStringList lines;
    for (const QString& name : names) {
        const double now = *current.value(name);
        const std::optional<double> before = snapshot[name];
        // Exact comparison: values that differ but round to the same text still get a line.
        if (before && *before == now) continue;
        const std::optional<ParameterType> type = typeIn(snapshot, name);
        const QString old = before ? formatParameterValue(type, *before) : QStringLiteral("—");
        lines << name + QStringLiteral(": ") + old + QStringLiteral(" → ") + formatParameterValue(type, now);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace kestrix
