#pragma once

#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "parameters/setup_status.h"

namespace kestrix {

// How a field's value is shown and edited.
enum class FieldKind { integer, decimal, choice, bit, boolean, sign };

// One editable autopilot parameter as a setup section shows it. value, min, max and every edit
// are in the autopilot's units; the operator sees and types value x scale.
struct EditableField {
    QString name;
    std::optional<double> value;
    FieldKind kind = FieldKind::decimal;
    std::optional<QString> label;
    // Option labels of a choice field, in display order.
    std::vector<std::pair<long long, QString>> choices;
    std::optional<double> min;
    std::optional<double> max;
    int decimals = 0;
    std::optional<int> bit;
    bool reboot = false;
    std::optional<QString> unit;
    double scale = 1.0;

    // Whether x, in stored units, may become the value. Choices are not consulted.
    bool accepts(double x) const;
    // Whether a bit, boolean or sign field reads as on.
    bool checked() const;
    // The stored value that sets a bit, boolean or sign field to the given state.
    double valueForChecked(bool on) const;

    bool operator==(const EditableField&) const = default;
};

// x (display units) as the field shows it.
QString formatFieldValue(const EditableField& field, double x);

// Rounds halves away from zero to a 64-bit integer.
long long roundedInteger(double value);

// A current value the choices lack is offered last, under its own digits, so the drop-down can
// show it and give it back.
void offerCurrentChoice(std::vector<std::pair<long long, QString>>& choices, std::optional<long long> current);

}  // namespace kestrix
