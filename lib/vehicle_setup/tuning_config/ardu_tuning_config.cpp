/*
 * Builds the ArduCopter tuning model from the parameters a vehicle reports and turns tuning
 * choices back into parameter edits. buildArduTuning walks fixed tables and keeps what the set
 * holds, so a vehicle without a parameter gets no control for it. The edit functions return a
 * ParameterValues and write nothing to the vehicle themselves. Reading and writing the AutoTune
 * switch share one option number and one channel range, which have to stay in step.
 */
#include "vehicle_setup/tuning_config/ardu_tuning_config.h"

#include <cmath>

#include "vehicle_setup/tuning_config/tuning_tables.h"

namespace kestrix {

namespace {

// The RCn_OPTION value that marks a channel as the AutoTune switch. It is both searched for and
// written.
constexpr long long kAutoTuneOption = 17;

struct SliderRow {
    FlightResponseSlider slider;
    const char* name;
    double min, max, step;
    int decimals, rulerTicks;
    const char* unit;
    // Parameters that follow the slider, each as a multiple of the slider's value.
    QList<CoupledParam> coupled;
};

// Built once on the first call, so the returned reference stays valid. The row order is the order
// of the controls in flightResponse. In the climb row a slider value of 0.5 also sets PSC_ACCZ_I
// to 2 x 0.5 = 1.
const QList<SliderRow>& sliderRows() {
    static const QList<SliderRow> rows{
        {FlightResponseSlider::rollPitch, "ATC_RAT_RLL_P", 0.08, 0.4, 0.005, 3, 4, nullptr,
         {{QStringLiteral("ATC_RAT_RLL_I"), 1}, {QStringLiteral("ATC_RAT_PIT_P"), 1}, {QStringLiteral("ATC_RAT_PIT_I"), 1}}},
        {FlightResponseSlider::climb, "PSC_ACCZ_P", 0.2, 1.5, 0.01, 2, 5, nullptr, {{QStringLiteral("PSC_ACCZ_I"), 2}}},
        {FlightResponseSlider::rcFeel, "ATC_INPUT_TC", 0, 1, 0.005, 3, 2, "s", {}},
        {FlightResponseSlider::spinArmed, "MOT_SPIN_ARM", 0, 0.2, 0.01, 2, 5, nullptr, {}},
        {FlightResponseSlider::spinMin, "MOT_SPIN_MIN", 0, 0.3, 0.01, 2, 5, nullptr, {}},
    };
    return rows;
}

struct TuneOption {
    int code;
    const char* label;
};

// Listed in the order offered to the user, not by number. The code is the value stored in TUNE, so
// rows may move but a code must stay with its label.
constexpr TuneOption kTuneOptions[] = {
    {0, "無"}, {1, "角度控制 Roll/Pitch kP"}, {4, "角速率 Roll/Pitch kP"}, {5, "角速率 Roll/Pitch kI"},
    {21, "角速率 Roll/Pitch kD"}, {3, "角度控制 Yaw kP"}, {6, "角速率 Yaw kP"}, {26, "角速率 Yaw kD"},
    {56, "角速率 Yaw 濾波"}, {55, "馬達 Yaw 保留餘量"}, {14, "定高 kP"}, {7, "油門（爬升率）kP"},
    {34, "油門加速度 kP"}, {35, "油門加速度 kI"}, {36, "油門加速度 kD"}, {12, "定點位置 kP"},
    {22, "水平速度 kP"}, {28, "水平速度 kI"}, {10, "航點速度"}, {25, "Acro Roll/Pitch 角速率"},
    {40, "Acro Yaw 角速率"}, {45, "遙控手感"}, {38, "磁偏角"}, {39, "繞圈速率"},
    {46, "角速率 Pitch kP"}, {47, "角速率 Pitch kI"}, {48, "角速率 Pitch kD"}, {49, "角速率 Roll kP"},
    {50, "角速率 Roll kI"}, {51, "角速率 Roll kD"}, {52, "角速率 Pitch FF"}, {53, "角速率 Roll FF"},
    {54, "角速率 Yaw FF"}, {58, "系統識別振幅"}, {59, "最大傾角"}, {60, "Loiter 速度"},
};

EditableField decimalField(const ParameterSet& parameters, const QString& name, double min, double max,
                           int decimals) {
    EditableField field;
    field.name = name;
    field.value = parameters[name];
    field.kind = FieldKind::decimal;
    field.min = min;
    field.max = max;
    field.decimals = decimals;
    return field;
}

// Six decimals, as printed and read back; not-a-number and huge magnitudes stay as they are.
double roundedToSix(double value) {
    // Going through text yields the double nearest to the six-decimal number, which drops digits
    // left by the multiplication: 0.12345678 becomes 0.123457.
    if (!std::isfinite(value) || std::abs(value) >= 1e21) return value;
    return QString::number(value, 'f', 6).toDouble();
}

}  // namespace

QString rcOptionParam(int channel) { return QStringLiteral("RC%1_OPTION").arg(channel); }

// The slider's own value goes in unrounded, and v is not checked against the gain's range here.
// Coupled parameters are limited to those kept by buildArduTuning.
ParameterValues FlightResponseControl::edits(double v) const {
    ParameterValues result;
    result.set(gain.name, v);
    for (const auto& c : coupled) result.set(c.name, roundedToSix(c.factor * v));
    return result;
}

// The AutoTune section depends on its axes and fields; a switch alone does not bring it up.
QList<ArduTuningSection> ArduTuningConfig::sections() const {
    QList<ArduTuningSection> result;
    if (!flightResponse.isEmpty()) result.append(ArduTuningSection::flightResponse);
    if (!autoTuneAxes.isEmpty() || !autoTuneFields.isEmpty()) result.append(ArduTuningSection::autoTune);
    if (!inFlightFields.isEmpty()) result.append(ArduTuningSection::inFlightTuning);
    return result;
}

ArduTuningConfig buildArduTuning(const ParameterSet& p) {
    ArduTuningConfig config;
    // Without the key ArduCopter parameters the config stays empty, and sections() then returns an
    // empty list.
    if (!arduCopterTuningAvailable(p)) return config;

    for (const auto& row : sliderRows()) {
        const QString name = QString::fromLatin1(row.name);
        if (!p.has(name)) continue;
        FlightResponseControl control;
        control.slider = row.slider;
        control.gain = TuningGain{name, name, TuningHint::flightResponse, row.min, row.max, row.step,
                                  row.decimals, row.rulerTicks};
        control.value = p[name];
        // Dropping absent parameters here keeps edits() from setting one the vehicle does not
        // have.
        for (const auto& c : row.coupled) {
            if (p.has(c.name)) control.coupled.append(c);
        }
        if (row.unit) control.unit = QString::fromLatin1(row.unit);
        config.flightResponse.append(control);
    }

    const QString axes = QStringLiteral("AUTOTUNE_AXES");
    if (p.has(axes)) {
        const char* labels[] = {"橫滾（Roll）", "俯仰（Pitch）", "偏航（Yaw）"};
        // The three fields share one parameter and its whole value and differ in the bit they
        // stand for. A value of 5 (binary 101) means roll and yaw are on and pitch is off.
        for (int bit = 0; bit < 3; ++bit) {
            EditableField field;
            field.name = axes;
            field.value = p[axes];
            field.kind = FieldKind::bit;
            field.label = QString::fromUtf8(labels[bit]);
            field.bit = bit;
            config.autoTuneAxes.append(field);
        }
    }

    // If this is absent, no channel is held back from the choices below.
    const std::optional<long long> modeChannel = p.integer(QStringLiteral("FLTMODE_CH"));
    AutoTuneSwitch autoTuneSwitch;
    for (int channel = 6; channel <= 16; ++channel) {
        const QString option = rcOptionParam(channel);
        // The flight mode channel is not offered as a target, yet the next line still reports it
        // if AutoTune is already there. With option 17 on both channels 7 and 9, the lower one, 7,
        // is reported.
        if (p.has(option) && (!modeChannel || *modeChannel != channel)) autoTuneSwitch.channels.append(channel);
        if (!autoTuneSwitch.channel && p.integer(option) == kAutoTuneOption) autoTuneSwitch.channel = channel;
    }
    if (!autoTuneSwitch.channels.isEmpty() || autoTuneSwitch.channel) config.autoTuneSwitch = autoTuneSwitch;

    if (p.has(QStringLiteral("AUTOTUNE_AGGR")))
        config.autoTuneFields.append(decimalField(p, QStringLiteral("AUTOTUNE_AGGR"), 0.05, 0.1, 3));
    if (p.has(QStringLiteral("AUTOTUNE_MIN_D")))
        config.autoTuneFields.append(decimalField(p, QStringLiteral("AUTOTUNE_MIN_D"), 0.0001, 0.005, 6));

    const QString tune = QStringLiteral("TUNE");
    if (p.has(tune)) {
        EditableField field;
        field.name = tune;
        field.value = p[tune];
        field.kind = FieldKind::choice;
        for (const auto& option : kTuneOptions) field.choices.emplace_back(option.code, QString::fromUtf8(option.label));
        offerCurrentChoice(field.choices, p.integer(tune));
        config.inFlightFields.append(field);
    }
    for (const char* name : {"TUNE_MIN", "TUNE_MAX"}) {
        const QString n = QString::fromLatin1(name);
        if (p.has(n)) config.inFlightFields.append(decimalField(p, n, 0, 32767, 3));
    }
    return config;
}

// Channels holding some other option are left alone. Moving from 7 to 9 gives RC7_OPTION = 0 and
// RC9_OPTION = 17; with no channel given, the switch is just cleared wherever it is found.
ParameterValues autoTuneSwitchEdits(const ParameterSet& parameters, std::optional<int> channel) {
    ParameterValues edits;
    for (int c = 6; c <= 16; ++c) {
        if (channel && *channel == c) continue;
        if (parameters.integer(rcOptionParam(c)) == kAutoTuneOption) edits.set(rcOptionParam(c), 0);
    }
    if (channel) edits.set(rcOptionParam(*channel), static_cast<double>(kAutoTuneOption));
    return edits;
}

// False when either value is missing. The small margin treats nearly equal numbers as equal, so
// 0.1000001 against 0.1 is not too high.
bool spinArmedTooHigh(const ParameterSet& parameters) {
    const auto arm = parameters[QStringLiteral("MOT_SPIN_ARM")];
    const auto min = parameters[QStringLiteral("MOT_SPIN_MIN")];
    return arm && min && *arm > *min + 0.000001;
}

}  // namespace kestrix
