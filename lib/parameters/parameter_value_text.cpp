#include "parameters/parameter_value_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace kestrix {

namespace {

// The exact decimal expansion of a finite double's magnitude: digits without leading zeros and
// the position of the decimal point in them (digits before it; may be negative or beyond the
// digits). Rounding works on this, so halves are decided on the stored value, not a printout.
struct ExactDecimal {
    std::string digits;  // empty for zero
    int point = 0;

    static ExactDecimal of(double value) {
        int exponent = 0;
        std::frexp(value, &exponent);
        // A double has no more fractional decimal digits than fractional binary digits.
        const int fraction = std::clamp(53 - exponent, 0, 1100);
        std::string text(static_cast<std::size_t>(fraction) + 350, '\0');
        const int length = std::snprintf(text.data(), text.size(), "%.*f", fraction, std::fabs(value));
        text.resize(static_cast<std::size_t>(length));
        const auto dot = text.find('.');
        const int whole = static_cast<int>(dot == std::string::npos ? text.size() : dot);
        if (dot != std::string::npos) text.erase(dot, 1);
        ExactDecimal out;
        const auto first = text.find_first_not_of('0');
        if (first == std::string::npos) return out;
        out.digits = text.substr(first);
        out.point = whole - static_cast<int>(first);
        const auto last = out.digits.find_last_not_of('0');
        out.digits.resize(last + 1);
        return out;
    }

    // Keeps `count` digits (counted from the first), rounding halves away from zero; zero or
    // fewer keeps nothing but may round up to a new leading 1.
    void roundTo(int count) {
        if (count >= static_cast<int>(digits.size())) return;
        if (count < 0) {
            digits.clear();
            return;
        }
        const bool up = digits[static_cast<std::size_t>(count)] >= '5';
        digits.resize(static_cast<std::size_t>(count));
        if (!up) return;
        int i = count - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
            digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[static_cast<std::size_t>(i)];
        } else {
            digits.insert(digits.begin(), '1');
            ++point;
        }
    }

    // The digit at a power-of-ten place: place 0 the units, -1 the tenths.
    char digitAt(int place) const {
        const int i = point - 1 - place;
        return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0';
    }

    bool isZero() const { return digits.find_first_not_of('0') == std::string::npos; }

    // Fixed text with `places` fraction digits (the value already rounded to them).
    std::string fixed(int places) const {
        std::string out;
        for (int place = std::max(point - 1, 0); place >= 0; --place) out += digitAt(place);
        if (places > 0) {
            out += '.';
            for (int place = -1; place >= -places; --place) out += digitAt(place);
        }
        return out;
    }
};

std::string signed_(bool negative, const ExactDecimal& decimal, std::string text) {
    return negative && !decimal.isZero() ? "-" + text : text;
}

std::string fixedPlaces(double value, int places) {
    ExactDecimal decimal = ExactDecimal::of(value);
    decimal.roundTo(decimal.point + places);
    return signed_(std::signbit(value), decimal, decimal.fixed(places));
}

std::string wholeText(double value) {
    char buffer[400];
    const double rounded = std::round(value);
    std::snprintf(buffer, sizeof buffer, "%.0f", rounded == 0.0 ? 0.0 : rounded);
    return buffer;
}

}  // namespace

QString float32Text(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == std::trunc(value) && std::fabs(value) < 1e9) return QString::fromStdString(wholeText(value));
    ExactDecimal decimal = ExactDecimal::of(value);
    decimal.roundTo(7);
    const int e = decimal.point - 1;
    std::string text;
    if (e < -6 || e >= 7) {
        std::string digits = decimal.digits;
        digits.resize(7, '0');
        text = digits.substr(0, 1) + "." + digits.substr(1) + "e" + (e < 0 ? "-" : "+") + std::to_string(std::abs(e));
        return QString::fromStdString(signed_(std::signbit(value), decimal, text));
    }
    text = decimal.fixed(6 - e);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return QString::fromStdString(signed_(std::signbit(value), decimal, text));
}

QString parameterNumberText(std::optional<ParameterType> type, const ParameterMeta* meta, double value) {
    if (type && isIntegerType(*type)) {
        if (!std::isfinite(value)) return float32Text(value);
        return QString::fromStdString(wholeText(value));
    }
    if (meta && meta->decimalPlaces && *meta->decimalPlaces >= 0 && *meta->decimalPlaces <= 12) {
        if (!std::isfinite(value) || std::fabs(value) >= 1e21) return realNumberText(value);
        return QString::fromStdString(fixedPlaces(value, *meta->decimalPlaces));
    }
    return float32Text(value);
}

QString parameterValueText(std::optional<ParameterType> type, const ParameterMeta* meta, double value) {
    if (meta) {
        if (const ParameterOption* option = meta->optionFor(value)) return option->description;
    }
    QString text = parameterNumberText(type, meta, value);
    if (meta && meta->units) text += u' ' + *meta->units;
    return text;
}

}  // namespace kestrix
