#include "vehicle_setup/flight_modes/flight_mode_settings.h"

#include <cmath>

#include "vehicle_setup/radio/radio_mapping.h"
#include "vehicle_setup/safety/safety_config.h"

namespace kestrix {

namespace {

constexpr int kMaxChannel = 18;

const ChoiceNames& px4ModeNames() {
    static const ChoiceNames table{
        {-1, "Unassigned"}, {0, "Manual"},   {1, "Altitude"},  {2, "Position"},  {3, "Mission"},
        {4, "Hold"},        {5, "Return"},   {6, "Acro"},      {7, "Offboard"},  {8, "Stabilized"},
        {10, "Takeoff"},    {11, "Land"},    {12, "Follow Me"}, {13, "Precision Land"},
    };
    return table;
}

struct SwitchRow {
    const char* parameter;
    const char* label;
    const char* shortLabel;
};

constexpr SwitchRow kPx4Switches[] = {
    {"RC_MAP_ARM_SW", "Arm switch channel", "Arm"},
    {"RC_MAP_KILL_SW", "Emergency Kill switch channel", "Kill"},
    {"RC_MAP_OFFB_SW", "Offboard switch channel", "Offboard"},
    {"RC_MAP_GEAR_SW", "Landing gear switch channel", "Gear"},
    {"RC_MAP_LOITER_SW", "Loiter switch channel", "Loiter"},
    {"RC_MAP_RETURN_SW", "Return switch channel", "Return"},
};

ChoiceNames channels(int count) {
    ChoiceNames table{{0, QStringLiteral("Unassigned")}};
    for (int n = 1; n <= count; ++n) table.emplace_back(n, QStringLiteral("Channel %1").arg(n));
    return table;
}

bool isArduPilot(const ParameterSet& parameters, AutopilotKind kind) {
    switch (kind) {
        case AutopilotKind::arduPilot: return true;
        case AutopilotKind::px4: return false;
        case AutopilotKind::unknown: break;
    }
    return parameters.has("SYSID_THISMAV") || parameters.has("FLTMODE_CH") || parameters.has("MODE_CH");
}

std::optional<int> rounded(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return static_cast<int>(roundedInteger(*value));
}

FlightModeSettings px4Settings(const ParameterSet& p) {
    FlightModeSettings s;
    s.modeChannel = safetyChoice(p, "RC_MAP_FLTMODE", channels(kMaxChannel));
    for (int i = 1; i <= 6; ++i) s.modeSlots.push_back(safetyChoice(p, QStringLiteral("COM_FLTMODE%1").arg(i), px4ModeNames()));
    for (const auto& row : kPx4Switches) {
        if (!p.has(row.parameter)) continue;
        s.switches.push_back({row.label, row.shortLabel, safetyChoice(p, row.parameter, channels(kMaxChannel))});
    }
    return s;
}

FlightModeSettings arduSettings(const ParameterSet& p, const QList<FlightModeChoice>& modes,
                                const ChoiceNames& optionNames) {
    FlightModeSettings s;
    s.arduPilot = true;
    const QString prefix = p.has("FLTMODE_CH") || !p.has("MODE_CH") ? QStringLiteral("FLTMODE") : QStringLiteral("MODE");
    ChoiceNames modeNames;
    for (const auto& mode : modes) {
        auto same = std::find_if(modeNames.begin(), modeNames.end(),
                                 [&](const auto& e) { return e.first == mode.customMode; });
        if (same != modeNames.end()) {
            same->second = mode.name;
        } else {
            modeNames.emplace_back(mode.customMode, mode.name);
        }
    }
    s.modeChannel = safetyChoice(p, prefix + "_CH", channels(16));
    std::vector<int> inUse;
    if (const auto channel = rounded(s.modeChannel.value)) inUse.push_back(*channel);
    const RadioMapping mapping = radioMapping(p, AutopilotKind::arduPilot);
    for (RcFunction f : {RcFunction::roll, RcFunction::pitch, RcFunction::yaw, RcFunction::throttle}) {
        if (const auto channel = mapping.of(f).channel) inUse.push_back(*channel);
    }
    for (int i = 1; i <= 6; ++i) s.modeSlots.push_back(safetyChoice(p, prefix + QString::number(i), modeNames));
    for (int n = 6; n <= 16; ++n) {
        const QString name = QStringLiteral("RC%1_OPTION").arg(n);
        if (!p.has(name)) continue;
        const bool used = std::find(inUse.begin(), inUse.end(), n) != inUse.end();
        if (used && p.integer(name) == 0) continue;
        s.options.push_back({n, safetyChoice(p, name, optionNames)});
    }
    return s;
}

}  // namespace

std::optional<int> FlightModeSettings::modeChannelNumber() const {
    const auto n = rounded(modeChannel.value);
    if (!n || *n < 1 || *n > kMaxChannel) return std::nullopt;
    return n;
}

std::map<int, QStringList> FlightModeSettings::channelLabels() const {
    std::map<int, QStringList> labels;
    auto add = [&](std::optional<int> channel, const QString& label) {
        if (channel && *channel > 0 && *channel <= kMaxChannel) labels[*channel].append(label);
    };
    add(modeChannelNumber(), QStringLiteral("Mode"));
    for (const auto& sw : switches) add(rounded(sw.field.value), sw.shortLabel);
    for (const auto& option : options) {
        const auto value = rounded(option.field.value);
        if (!value || *value == 0) continue;
        QString text = QString::number(*value);
        for (const auto& [key, label] : option.field.choices) {
            if (key == *value) {
                text = label;
                break;
            }
        }
        add(option.channel, text);
    }
    return labels;
}

double Px4ChannelCalibration::normalize(int pwm) const {
    // A minimum above the maximum is a misconfiguration; clamping against the minimum first
    // keeps the result defined.
    const double f = pwm < min ? min : (pwm > max ? max : pwm);
    double x = 0;
    if (f > trim + deadzone) {
        const double span = max - trim - deadzone;
        x = span > 0 ? (f - trim - deadzone) / span : 0;
    } else if (f < trim - deadzone) {
        const double span = trim - min - deadzone;
        x = span > 0 ? (f - trim + deadzone) / span : 0;
    }
    return reversed ? -x : x;
}

FlightModeSettings flightModeSettings(const ParameterSet& parameters, AutopilotKind kind,
                                      const QList<FlightModeChoice>& availableModes, const ChoiceNames& rcOptionNames) {
    return isArduPilot(parameters, kind) ? arduSettings(parameters, availableModes, rcOptionNames)
                                         : px4Settings(parameters);
}

ChoiceNames rcOptionNames(const ParameterMetadata& metadata) {
    for (int n = 1; n <= 16; ++n) {
        const ParameterMeta* meta = metadata[QStringLiteral("RC%1_OPTION").arg(n)];
        if (!meta) continue;
        ChoiceNames names;
        for (const auto& option : meta->options) names.emplace_back(roundedInteger(option.value), option.description);
        return names;
    }
    return {};
}

Px4ChannelCalibration px4ChannelCalibration(const ParameterSet& parameters, int channel) {
    const QString prefix = QStringLiteral("RC%1_").arg(channel);
    auto integer = [&](const char* suffix, int fallback) {
        const auto v = parameters.integer(prefix + suffix);
        return v ? static_cast<int>(*v) : fallback;
    };
    Px4ChannelCalibration c;
    c.min = integer("MIN", 1000);
    c.max = integer("MAX", 2000);
    c.trim = integer("TRIM", 1500);
    c.deadzone = integer("DZ", 0);
    c.reversed = parameters[prefix + "REV"].value_or(1) < 0;
    return c;
}

int px4ModeSlot(int pwm, const Px4ChannelCalibration& calibration) {
    const double x = calibration.normalize(pwm);
    const double v = ((x + 1.05) * 6 + 1.0 / 6) / 2.1 + 1.0 / 6;
    return std::clamp(static_cast<int>(std::floor(v)) + 1, 1, 6);
}

std::optional<int> activeFlightModeSlot(const FlightModeSettings& settings, const ParameterSet& parameters,
                                        std::optional<int> livePwm) {
    const auto channel = settings.modeChannelNumber();
    if (!channel || !livePwm) return std::nullopt;
    if (settings.arduPilot) {
        for (auto [bound, position] : {std::pair{1230, 1}, {1360, 2}, {1490, 3}, {1620, 4}, {1749, 5}}) {
            if (*livePwm <= bound) return position;
        }
        return 6;
    }
    return px4ModeSlot(*livePwm, px4ChannelCalibration(parameters, *channel));
}

}  // namespace kestrix
