/*
 * Turns a downloaded parameter set into a description of the vehicle's batteries, and computes new
 * sensor scales from meter readings. The autopilot decides between two readers, which walk the
 * possible battery instances, sort them into used and switched-off ones, and build display rows
 * for the used ones from the parameters that are present. The calculation is a separate path that
 * takes plain numbers and text, and returns the result together with a reason when it cannot be
 * computed. The functions keep no state apart from constant option tables, so the configuration is
 * a snapshot that must be built again when parameters change.
 */
#include "vehicle_setup/power/power_config.h"
#include "vehicle_setup/core/autopilot_rules.h"

#include <algorithm>
#include <cmath>

namespace kestrix {

namespace {

using Choices = std::vector<std::pair<long long, QString>>;

// Built on first use and then shared. The value -1 is the off state that px4Config tests for and
// writes back when a battery is disabled, so the two must agree.
const Choices& px4SourceOptions() {
    static const Choices options = {{-1, QStringLiteral("Disabled")},
                                    {0, QStringLiteral("Power Module")},
                                    {1, QStringLiteral("External")},
                                    {2, QStringLiteral("ESCs")}};
    return options;
}

// Here 0 is the off state, and 4 is the value arduConfig hands out for switching a monitor on.
const Choices& arduMonitorOptions() {
    static const Choices options = {
        {0, QStringLiteral("Disabled")},
        {3, QStringLiteral("Analog Voltage Only")},
        {4, QStringLiteral("Analog Voltage and Current")},
        {5, QStringLiteral("Solo")},
        {6, QStringLiteral("Bebop")},
        {7, QStringLiteral("SMBus-Generic")},
        {8, QStringLiteral("DroneCAN-BatteryInfo")},
        {9, QStringLiteral("ESC")},
        {10, QStringLiteral("Sum Of Selected Monitors")},
        {11, QStringLiteral("FuelFlow")},
        {12, QStringLiteral("FuelLevelPWM")},
        {13, QStringLiteral("SMBUS-SUI3")},
        {14, QStringLiteral("SMBUS-SUI6")},
        {15, QStringLiteral("NeoDesign")},
        {16, QStringLiteral("SMBus-Maxell")},
        {17, QStringLiteral("Generator-Elec")},
        {18, QStringLiteral("Generator-Fuel")},
        {19, QStringLiteral("Rotoye")},
        {20, QStringLiteral("MPPT")},
        {21, QStringLiteral("INA2XX")},
        {22, QStringLiteral("LTC2946")},
        {23, QStringLiteral("Torqeedo")},
        {24, QStringLiteral("FuelLevelAnalog")},
        {25, QStringLiteral("Synthetic Current and Analog Voltage")},
        {26, QStringLiteral("INA239_SPI")},
        {27, QStringLiteral("EFI")},
        {28, QStringLiteral("AD7091R5")},
        {29, QStringLiteral("Scripting")},
        {30, QStringLiteral("INA3221")},
        {31, QStringLiteral("Analog Current Only")},
    };
    return options;
}

// Filled by position at the call sites, so the order of the members is part of the contract:
// swapping min and max would still compile. An absent bound means no limit on that side.
struct NumberRule {
    int decimals = 0;
    std::optional<double> min;
    std::optional<double> max;
    bool reboot = false;
    std::optional<QString> unit;
};

// A parameter the vehicle lacks leaves the value empty instead of failing. Zero decimals makes the
// field an integer, so capacity is an integer while a divider with 5 decimals is a decimal.
EditableField number(const ParameterSet& params, const QString& name, const NumberRule& rule) {
    EditableField field;
    field.name = name;
    field.value = params[name];
    field.kind = rule.decimals != 0 ? FieldKind::decimal : FieldKind::integer;
    field.min = rule.min;
    field.max = rule.max;
    field.decimals = rule.decimals;
    field.reboot = rule.reboot;
    field.unit = rule.unit;
    return field;
}

EditableField choice(const ParameterSet& params, const QString& name, const Choices& options, bool reboot) {
    EditableField field;
    field.name = name;
    field.value = params[name];
    field.kind = FieldKind::choice;
    field.decimals = 0;
    field.reboot = reboot;
    field.choices = options;
    // Works on the field's own copy of the options, so whatever happens to the list here cannot
    // leak into the shared static table.
    offerCurrentChoice(field.choices, params.integer(name));
    return field;
}

// Leaves the calibration empty when no calculator is wanted; the panel takes an empty one as no
// Calculate button.
std::optional<PowerCalibration> offered(bool calculator, PowerCalibration calibration) {
    return calculator ? std::optional(calibration) : std::nullopt;
}

// Adds a row only for a parameter that exists, in display order. The prefix names the battery, so
// with "BAT1" the suffix "_V_DIV" reads BAT1_V_DIV.
std::vector<PowerRow> px4Rows(const ParameterSet& params, const QString& prefix, bool calculator) {
    auto p = [&](const char* suffix) { return prefix + QLatin1String(suffix); };
    const QString volt = QStringLiteral("V");
    std::vector<PowerRow> rows;
    if (params.has(p("_N_CELLS")))
        rows.push_back(PowerValue{QStringLiteral("Number of Cells (in Series)"),
                                  choice(params, p("_N_CELLS"), px4BatteryCells(), false), std::nullopt});
    // Read once and used twice: for the editable per-cell row and for the pack total further down.
    const auto charged = params[p("_V_CHARGED")];
    const auto empty = params[p("_V_EMPTY")];
    if (charged)
        rows.push_back(
            PowerValue{QStringLiteral("Full Voltage (per cell)"),
                       number(params, p("_V_CHARGED"), NumberRule{2, std::nullopt, std::nullopt, true, volt}),
                       std::nullopt});
    if (empty)
        rows.push_back(
            PowerValue{QStringLiteral("Empty Voltage (per cell)"),
                       number(params, p("_V_EMPTY"), NumberRule{2, std::nullopt, std::nullopt, true, volt}),
                       std::nullopt});
    // A missing cell count and the "Unknown" choice both end up as 0, and neither gives a pack
    // total. With 4 cells and 4.05 V per cell, Battery Max becomes 16.2 V.
    const long long cells = params.integer(p("_N_CELLS")).value_or(0);
    if (cells > 0 && charged)
        rows.push_back(PowerReadout{QStringLiteral("Battery Max"), static_cast<double>(cells) * *charged});
    if (cells > 0 && empty)
        rows.push_back(PowerReadout{QStringLiteral("Battery Min"), static_cast<double>(cells) * *empty});
    if (params.has(p("_CAPACITY")))
        rows.push_back(
            PowerValue{QStringLiteral("Battery capacity"),
                       number(params, p("_CAPACITY"), NumberRule{0, -1, 100000, true, QStringLiteral("mAh")}),
                       std::nullopt});
    if (params.has(p("_V_DIV")))
        rows.push_back(PowerValue{
            QStringLiteral("Voltage divider"),
            number(params, p("_V_DIV"), NumberRule{5, std::nullopt, std::nullopt, true, std::nullopt}),
            offered(calculator, PowerCalibration::voltage)});
    if (params.has(p("_A_PER_V")))
        rows.push_back(
            PowerValue{QStringLiteral("Amps per volt"),
                       number(params, p("_A_PER_V"),
                              NumberRule{5, std::nullopt, std::nullopt, true, QStringLiteral("A/V")}),
                       offered(calculator, PowerCalibration::current)});
    // One note serves both scales, so it appears when either is present. At -1 the calculator
    // cannot help, because calculatePowerScale refuses a current scale that is not above 0.
    if (params.has(p("_V_DIV")) || params.has(p("_A_PER_V")))
        rows.push_back(
            PowerNote{QStringLiteral("Voltage divider 與 Amps per volt 為 -1 時使用機板預設值。"), false});
    if (params.has(p("_V_LOAD_DROP")))
        rows.push_back(PowerValue{
            QStringLiteral("Voltage Drop on Full Load (per cell)"),
            number(params, p("_V_LOAD_DROP"), NumberRule{2, std::nullopt, std::nullopt, true, volt}),
            std::nullopt});
    if (params.has(p("_R_INTERNAL")))
        rows.push_back(
            PowerValue{QStringLiteral("Internal resistance (per cell)"),
                       number(params, p("_R_INTERNAL"), NumberRule{4, -1, 0.2, true, QStringLiteral("Ω")}),
                       std::nullopt});
    return rows;
}

// Needs two passes over the prefixes: the calculator offered to battery 1 depends on how many
// batteries are on, and that is known only after all of them have been looked at.
PowerConfig px4Config(const ParameterSet& params) {
    PowerConfig config;
    config.firmware = PowerFirmware::px4;
    // Either of the two BAT1 parameters selects the numbered names. Otherwise a single battery
    // with the bare prefix BAT is looked for, and it becomes instance 1.
    const bool numbered =
        params.has(QStringLiteral("BAT1_SOURCE")) || params.has(QStringLiteral("BAT1_N_CELLS"));
    const QStringList prefixes =
        numbered ? QStringList{QStringLiteral("BAT1"), QStringLiteral("BAT2"), QStringLiteral("BAT3")}
                 : QStringList{QStringLiteral("BAT")};
    auto takesPart = [&](const QString& prefix) {
        return params.has(prefix + QStringLiteral("_SOURCE")) ||
               params.has(prefix + QStringLiteral("_N_CELLS"));
    };
    // A battery with a cell count but no source parameter is not switched off: an empty optional
    // does not equal -1, so it counts as on.
    auto switchedOff = [&](const QString& prefix) {
        return params.integer(prefix + QStringLiteral("_SOURCE")) == -1;
    };
    int on = 0;
    for (const auto& prefix : prefixes)
        if (takesPart(prefix) && !switchedOff(prefix)) ++on;
    for (int i = 0; i < prefixes.size(); ++i) {
        const QString& prefix = prefixes[i];
        if (!takesPart(prefix)) continue;
        // Taken from the position in the list, not from the number of batteries found, so BAT3
        // stays instance 3 even when BAT2 is absent.
        const int instance = i + 1;
        EditableField source = choice(params, prefix + QStringLiteral("_SOURCE"), px4SourceOptions(), true);
        if (switchedOff(prefix)) {
            // Switching on writes 0, the power module, and switching off writes -1.
            config.disabled.push_back({instance, source, 0, -1});
        } else {
            // Only a single battery can be measured against the one pack the vehicle reports.
            const bool calculator = on == 1 && instance == 1;
            // With BAT1 on and BAT2 off the count is 1 and battery 1 gets the calculator. With
            // both on, neither does, and a lone BAT2 does not either because its instance is 2.
            config.batteries.push_back(
                {instance, QStringLiteral("Source"), source, px4Rows(params, prefix, calculator)});
        }
    }
    return config;
}

std::vector<PowerRow> arduRows(const ParameterSet& params, const QString& prefix, bool calculator) {
    auto p = [&](const char* suffix) { return prefix + QLatin1String(suffix); };
    // Capacity serves as the sign that the instance's settings are present at all. Without it the
    // whole list is replaced by one warning, so the rows below can rely on capacity and test only
    // their own parameters.
    if (!params.has(p("_CAPACITY")))
        return {PowerNote{
            QStringLiteral("監控來源變更後需要重新開機飛控，再重新讀取參數，這顆電池的其他設定才會出現。"),
            true}};
    std::vector<PowerRow> rows;
    rows.push_back(PowerValue{
        QStringLiteral("Battery capacity"),
        number(params, p("_CAPACITY"), NumberRule{0, 0, std::nullopt, false, QStringLiteral("mAh")}),
        std::nullopt});
    if (params.has(p("_ARM_VOLT")))
        rows.push_back(PowerValue{
            QStringLiteral("Minimum arming voltage"),
            number(params, p("_ARM_VOLT"), NumberRule{1, 0, std::nullopt, false, QStringLiteral("V")}),
            std::nullopt});
    if (params.has(p("_VOLT_MULT")))
        rows.push_back(PowerValue{
            QStringLiteral("Voltage multiplier"),
            number(params, p("_VOLT_MULT"), NumberRule{3, std::nullopt, std::nullopt, false, std::nullopt}),
            offered(calculator, PowerCalibration::voltage)});
    // Two spellings of the parameter are handled. The shorter one wins if present, and the check
    // that follows covers the case where neither exists.
    const QString ampsPerVolt = params.has(p("_AMP_PERVLT")) ? p("_AMP_PERVLT") : p("_AMP_PERVOLT");
    if (params.has(ampsPerVolt))
        rows.push_back(
            PowerValue{QStringLiteral("Amps per volt"),
                       number(params, ampsPerVolt,
                              NumberRule{3, std::nullopt, std::nullopt, false, QStringLiteral("A/V")}),
                       offered(calculator, PowerCalibration::current)});
    if (params.has(p("_AMP_OFFSET")))
        rows.push_back(
            PowerValue{QStringLiteral("Amps offset"),
                       number(params, p("_AMP_OFFSET"),
                              NumberRule{3, std::nullopt, std::nullopt, false, QStringLiteral("V")}),
                       std::nullopt});
    return rows;
}

// Instances without a monitor parameter are skipped, so gaps in the numbering are allowed.
// Instance 1 has no number in its prefix: BATT, then BATT2 up to BATT9.
PowerConfig arduConfig(const ParameterSet& params) {
    PowerConfig config;
    config.firmware = PowerFirmware::arduPilot;
    for (int instance = 1; instance <= 9; ++instance) {
        const QString prefix =
            instance == 1 ? QStringLiteral("BATT") : QStringLiteral("BATT%1").arg(instance);
        const QString monitor = prefix + QStringLiteral("_MONITOR");
        const auto value = params.integer(monitor);
        if (!params.has(monitor)) continue;
        EditableField source = choice(params, monitor, arduMonitorOptions(), true);
        // A monitor without a readable integer is treated like 0 and goes to the switched-off
        // list. From there, enabling writes 4 and disabling writes 0. Unlike in px4Config,
        // instance 1 gets the calculator whatever the other monitors do.
        if (value.value_or(0) == 0)
            config.disabled.push_back({instance, source, 4, 0});
        else
            config.batteries.push_back({instance, QStringLiteral("Battery monitor"), source,
                                        arduRows(params, prefix, instance == 1)});
    }
    return config;
}

}  // namespace

const std::vector<std::pair<long long, QString>>& px4BatteryCells() {
    // The lambda runs once, on first use, and yields 17 entries; later calls return the same list.
    static const Choices cells = [] {
        Choices c{{0, QStringLiteral("Unknown")}};
        for (int n = 1; n <= 16; ++n) c.emplace_back(n, QStringLiteral("%1S Battery").arg(n));
        return c;
    }();
    return cells;
}

// The source comes first, followed by the editable rows in display order. Readouts and notes are
// dropped because they carry no parameter.
std::vector<EditableField> BatterySettings::fields() const {
    std::vector<EditableField> result{source};
    for (const auto& row : rows)
        if (const auto* value = std::get_if<PowerValue>(&row)) result.push_back(value->field);
    return result;
}

// With batteries 1 and 3 in use and 2 switched off, the result is 1, 3, 0. The 0 cannot clash with
// a battery, since both readers number from 1.
std::vector<int> PowerConfig::sections() const {
    std::vector<int> result;
    for (const auto& b : batteries) result.push_back(b.instance);
    if (!disabled.empty()) result.push_back(0);
    return result;
}

// A vehicle whose batteries are all switched off still counts, because they can be switched on
// from here.
bool PowerConfig::supported() const { return !batteries.empty() || !disabled.empty(); }

std::vector<EditableField> PowerConfig::fields() const {
    std::vector<EditableField> result;
    // Each inner call returns a fresh list, so moving its elements out leaves the stored rows
    // untouched.
    for (const auto& b : batteries)
        for (auto& f : b.fields()) result.push_back(std::move(f));
    for (const auto& d : disabled) result.push_back(d.source);
    return result;
}

// Covers switched-off batteries as well, through their source fields, since turning one on also
// needs a reboot.
QSet<QString> PowerConfig::rebootParams() const {
    QSet<QString> names;
    for (const auto& f : fields())
        if (f.reboot) names.insert(f.name);
    return names;
}

// The pointer refers into the batteries list, so it is valid only while this configuration lives
// unchanged. Instance 0 yields null, which the section panel uses to recognise the switched-off
// list.
const BatterySettings* PowerConfig::battery(int instance) const {
    for (const auto& b : batteries)
        if (b.instance == instance) return &b;
    return nullptr;
}

// There is no third case: whatever does not follow the ArduPilot rules is read with the PX4 names,
// and unknown names simply give an empty configuration.
PowerConfig buildPowerConfig(AutopilotKind kind, const ParameterSet& params) {
    if (usesArduPilotRules(kind, params))
        return arduConfig(params);
    return px4Config(params);
}

// Corrects the scale by the ratio of measured to reported. A scale of 10 with 12.0 V reported and
// 12.6 V measured gives 12.6 * 10 / 12.0 = 10.5.
std::optional<double> calibratedSensorScale(double current, double measured, double reported) {
    // Written as negated comparisons so that NaN is rejected too; a plain test for values of 0 or
    // less would let it through. This also rules out a division by zero.
    if (!(measured > 0) || !(reported > 0) || !(current > 0)) return std::nullopt;
    const double result = measured * current / reported;
    // Valid inputs can still overflow to infinity or underflow to 0, and an infinite input passes
    // the first check, so the result is tested as well.
    if (!std::isfinite(result) || !(result > 0)) return std::nullopt;
    return result;
}

// Fills in as much as the inputs allow, then picks one error. The inputs are copied into the
// result first, so a caller sees them even when nothing could be computed.
PowerCalculation calculatePowerScale(PowerCalibration calibration, const EditableField& field,
                                     std::optional<double> current, std::optional<double> reported,
                                     const QString& measuredText) {
    PowerCalculation calc;
    calc.current = current;
    calc.reported = reported;
    bool ok = false;
    // Parses with the C locale whatever the system setting, so the decimal sign is a point and
    // "12,6" is not a number. Unreadable text leaves the measurement empty.
    const double measured = measuredText.trimmed().toDouble(&ok);
    if (ok) calc.measured = measured;
    if (current && reported && calc.measured) {
        // Rounds through text to the field's decimals, so the number that is checked, shown and
        // sent is the same. With 3 decimals, 10.458333 becomes 10.458.
        if (const auto scale = calibratedSensorScale(*current, *calc.measured, *reported))
            calc.result = QString::number(*scale, 'f', field.decimals).toDouble();
    }
    calc.accepted = calc.result && field.accepts(*calc.result);
    // The order of the branches is needed: each later one dereferences a value that an earlier one
    // has proved present. Causes on the vehicle's side come first, since no typed number could
    // cure them.
    if (!current) {
        calc.error = QStringLiteral("載具沒有回報 ") + field.name + QStringLiteral("。");
    } else if (!(*current > 0)) {
        calc.error = field.name + QStringLiteral(" 目前為 ") +
                     formatFieldValue(field, *current * field.scale) +
                     QStringLiteral("，無法依比例換算。請先填入電源模組規格的數值，寫入並重新開機後再計算。");
    } else if (!reported) {
        calc.error = QStringLiteral("尚未收到電池遙測，無法計算。");
    } else if (!(*reported > 0)) {
        calc.error =
            calibration == PowerCalibration::voltage
                ? QStringLiteral("載具回報的電壓為 0，無法計算。")
                : QStringLiteral(
                      "載具回報的電流為 0，無法計算。請讓載具有穩定的耗電（例如接上負載）後再量測。");
    } else if (calc.measured && !calc.accepted) {
        // Reached only with a readable measurement, so an empty input shows no error while the
        // user has yet to type. A reading of 0 or less also ends here, because it gives no result.
        calc.error = QStringLiteral("算出的數值超出這個參數可接受的範圍。");
    }
    return calc;
}

}  // namespace kestrix
