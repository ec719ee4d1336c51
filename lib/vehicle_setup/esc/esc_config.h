#pragma once

#include <QSet>
#include <optional>
#include <vector>

#include "parameters/parameter_set.h"
#include "telemetry/autopilot_kind.h"
#include "vehicle_setup/core/editable_field.h"

namespace kestrix {

inline const QString kEscCalibrationParam = QStringLiteral("ESC_CALIBRATION");

// The motor outputs of an ArduPilot vehicle and its automatic ESC calibration; PX4 has none.
struct EscConfig {
    std::optional<EditableField> outputType;  // the motor output protocol
    std::vector<EditableField> outputs;       // PWM range and spin thresholds the vehicle has
    std::optional<EditableField> calibration;  // ESC_CALIBRATION

    bool supported() const { return outputType.has_value() || !outputs.empty(); }
    // The output type, then the outputs; the calibration is written at once, never edited.
    std::vector<EditableField> fields() const;
    QSet<QString> rebootParams() const;
    // DShot: fixed end points, nothing to calibrate.
    bool digitalProtocol() const;
    // The vehicle calibrates its ESCs at the next start-up.
    bool calibrationScheduled() const;

    bool operator==(const EscConfig&) const = default;
};

EscConfig buildEscConfig(AutopilotKind kind, const ParameterSet& parameters);

// A number field of the parameter, without a value when the set lacks it; integer without
// decimals.
EditableField setupNumberField(const ParameterSet& parameters, const QString& name, const QString& label, double min,
                               double max, int decimals = 0, bool reboot = false,
                               std::optional<QString> unit = std::nullopt);

}  // namespace kestrix
