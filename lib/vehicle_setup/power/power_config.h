#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

#include "parameters/parameter_set.h"
#include "telemetry/autopilot_kind.h"
#include "vehicle_setup/core/editable_field.h"

namespace kestrix {

enum class PowerFirmware { arduPilot, px4 };

// The sensor scales the scale calculator can compute.
enum class PowerCalibration { voltage, current };

// One editable parameter of a battery; with a calibration the calculator is offered for it.
struct PowerValue {
    QString label;
    EditableField field;
    std::optional<PowerCalibration> calibration;

    bool operator==(const PowerValue&) const = default;
};

// A computed, read-only pack voltage.
struct PowerReadout {
    QString label;
    double value = 0;
    QString unit = QStringLiteral("V");
    int decimals = 2;

    bool operator==(const PowerReadout&) const = default;
};

struct PowerNote {
    QString text;
    bool warning = false;

    bool operator==(const PowerNote&) const = default;
};

using PowerRow = std::variant<PowerValue, PowerReadout, PowerNote>;

// A battery monitor instance in use.
struct BatterySettings {
    int instance = 0;
    QString label;
    EditableField source;
    std::vector<PowerRow> rows;

    std::vector<EditableField> fields() const;

    bool operator==(const BatterySettings&) const = default;
};

// A battery monitor instance whose source is set to its off value.
struct DisabledBattery {
    int instance = 0;
    EditableField source;
    double enableValue = 0;
    double disableValue = 0;

    bool operator==(const DisabledBattery&) const = default;
};

struct PowerConfig {
    PowerFirmware firmware = PowerFirmware::px4;
    std::vector<BatterySettings> batteries;
    std::vector<DisabledBattery> disabled;

    // The instance of each battery in use, then 0 for the switched-off list when there is one.
    std::vector<int> sections() const;
    bool supported() const;
    std::vector<EditableField> fields() const;
    QSet<QString> rebootParams() const;
    const BatterySettings* battery(int instance) const;

    bool operator==(const PowerConfig&) const = default;
};

PowerConfig buildPowerConfig(AutopilotKind kind, const ParameterSet& params);

// Cell count to label: 0 "Unknown", n "nS Battery" for 1..16.
const std::vector<std::pair<long long, QString>>& px4BatteryCells();

// The sensor scale that makes the reported value equal the measured one; none unless every
// input and the result are finite and above 0.
std::optional<double> calibratedSensorScale(double current, double measured, double reported);

// What the scale calculator shows for one field: the result, rounded to the field's decimals,
// and the first reason it cannot be applied. current is the vehicle's downloaded value.
struct PowerCalculation {
    std::optional<double> current;
    std::optional<double> reported;
    std::optional<double> measured;
    std::optional<double> result;
    bool accepted = false;
    std::optional<QString> error;
};

PowerCalculation calculatePowerScale(PowerCalibration calibration, const EditableField& field,
                                     std::optional<double> current, std::optional<double> reported,
                                     const QString& measuredText);

}  // namespace kestrix
