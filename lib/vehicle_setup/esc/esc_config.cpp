#include "vehicle_setup/esc/esc_config.h"
#include "vehicle_setup/core/autopilot_rules.h"

#include "vehicle_setup/actuators/ardupilot_frame_tables.h"

namespace kestrix {

namespace {

const NamedValues kCalibrationChoices{{0, QStringLiteral("Normal Start-up")},
                                      {1, QStringLiteral("Start-up in ESC Calibration mode if throttle high")},
                                      {2, QStringLiteral("ESC Calibration on next boot")},
                                      {3, QStringLiteral("Start-up and automatically calibrate ESCs")},
                                      {9, QStringLiteral("Disabled")}};

EditableField choiceField(const ParameterSet& p, const QString& name, const QString& label, NamedValues choices,
                          bool reboot) {
    EditableField f;
    f.name = name;
    f.value = p[name];
    f.kind = FieldKind::choice;
    f.label = label;
    f.choices = std::move(choices);
    f.reboot = reboot;
    return f;
}

bool isArduPilot(AutopilotKind kind, const ParameterSet& p) {
    return usesArduPilotRules(kind, p);
}

}  // namespace

EditableField setupNumberField(const ParameterSet& p, const QString& name, const QString& label, double min,
                               double max, int decimals, bool reboot, std::optional<QString> unit) {
    EditableField f;
    f.name = name;
    f.value = p[name];
    f.kind = decimals > 0 ? FieldKind::decimal : FieldKind::integer;
    f.label = label;
    f.min = min;
    f.max = max;
    f.decimals = decimals;
    f.reboot = reboot;
    f.unit = std::move(unit);
    return f;
}

std::vector<EditableField> EscConfig::fields() const {
    std::vector<EditableField> out;
    if (outputType) out.push_back(*outputType);
    out.insert(out.end(), outputs.begin(), outputs.end());
    return out;
}

QSet<QString> EscConfig::rebootParams() const {
    QSet<QString> names;
    for (const auto& f : fields()) {
        if (f.reboot) names.insert(f.name);
    }
    return names;
}

bool EscConfig::digitalProtocol() const {
    if (!outputType || !outputType->value) return false;
    const long long type = roundedInteger(*outputType->value);
    return type >= 4 && type <= 7;
}

bool EscConfig::calibrationScheduled() const {
    return calibration && calibration->value && roundedInteger(*calibration->value) == 3;
}

EscConfig buildEscConfig(AutopilotKind kind, const ParameterSet& p) {
    EscConfig config;
    if (!isArduPilot(kind, p)) return config;
    QString prefix;
    if (p.has("MOT_PWM_TYPE")) {
        prefix = QStringLiteral("MOT_");
    } else if (p.has("Q_M_PWM_TYPE")) {
        prefix = QStringLiteral("Q_M_");
    } else {
        return config;
    }

    NamedValues types = arduPilotPwmTypes();
    offerCurrentChoice(types, p.integer(prefix + "PWM_TYPE"));
    config.outputType = choiceField(p, prefix + "PWM_TYPE", QStringLiteral("Output type"), std::move(types), true);

    struct Row {
        const char* suffix;
        const char* label;
        double min;
        double max;
        int decimals;
        bool pwm;
    };
    for (const Row& row : {Row{"PWM_MIN", "Output PWM min", 0, 2000, 0, true},
                           Row{"PWM_MAX", "Output PWM max", 0, 2000, 0, true},
                           Row{"SPIN_ARM", "Spin when armed", 0, 0.2, 2, false},
                           Row{"SPIN_MIN", "Spin minimum", 0, 0.3, 2, false},
                           Row{"SPIN_MAX", "Spin maximum", 0.9, 1, 3, false}}) {
        const QString name = prefix + QLatin1String(row.suffix);
        if (!p.has(name)) continue;
        config.outputs.push_back(setupNumberField(p, name, QString::fromLatin1(row.label), row.min, row.max,
                                                  row.decimals, row.pwm,
                                                  row.pwm ? std::optional(QStringLiteral("PWM")) : std::nullopt));
    }

    if (p.has(kEscCalibrationParam)) {
        config.calibration =
            choiceField(p, kEscCalibrationParam, QStringLiteral("ESC calibration"), kCalibrationChoices, false);
    }
    return config;
}

}  // namespace kestrix
