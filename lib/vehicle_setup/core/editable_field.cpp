/*
 * Converts between a parameter's stored number and what a setup control shows. checked() and
 * valueForChecked() are a pair: one reads an on/off state out of the stored value, the other
 * builds the stored value for a wanted state. Neither changes the field; the caller sends the
 * result on.
 */
#include "vehicle_setup/core/editable_field.h"

#include <cmath>

namespace kestrix {

long long roundedInteger(double value) { return std::llround(value); }

bool EditableField::accepts(double x) const {
    // NaN compares false with both limits, so it would pass the range checks below.
    if (!std::isfinite(x)) return false;
    if (kind == FieldKind::integer && x != std::round(x)) return false;
    if (min && x < *min) return false;
    if (max && x > *max) return false;
    return true;
}

bool EditableField::checked() const {
    if (!value) return false;
    switch (kind) {
        case FieldKind::bit: {
            const long long mask = roundedInteger(*value);
            return ((static_cast<unsigned long long>(mask) >> bit.value_or(0)) & 1ULL) != 0;
        }
        case FieldKind::sign:
            return *value > 0;
        default:
            return *value != 0;
    }
}

double EditableField::valueForChecked(bool on) const {
    const double v = value.value_or(0.0);
    switch (kind) {
        case FieldKind::bit: {
            auto mask = static_cast<unsigned long long>(roundedInteger(v));
            const unsigned long long flag = 1ULL << bit.value_or(0);
            // The other bits survive: with value 5, turning bit 1 on gives 7, and turning bit 0
            // off gives 4.
            mask = on ? (mask | flag) : (mask & ~flag);
            return static_cast<double>(static_cast<long long>(mask));
        }
        case FieldKind::sign: {
            // Zero has no sign to flip, so a small magnitude takes its place and the two states
            // stay distinct.
            const double magnitude = v == 0 ? 0.05 : std::abs(v);
            return on ? magnitude : -magnitude;
        }
        default:
            return on ? 1.0 : 0.0;
    }
}

QString formatFieldValue(const EditableField& field, double x) {
    if (field.kind == FieldKind::decimal) return QString::number(x, 'f', field.decimals);
    return QString::number(roundedInteger(x));
}

void offerCurrentChoice(std::vector<std::pair<long long, QString>>& choices, std::optional<long long> current) {
    if (!current) return;
    for (const auto& entry : choices)
        if (entry.first == *current) return;
    choices.emplace_back(*current, QString::number(*current));
}

}  // namespace kestrix
