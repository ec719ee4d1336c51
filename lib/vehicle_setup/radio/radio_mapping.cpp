/*
 * Works out from the vehicle's parameters which RC channel carries each stick function and how its
 * raw value scales. radioMapping settles the naming scheme once and builds the four ranges with
 * it; the views then combine a range with rcLivePwm to place a live value. Everything here is
 * computed from its arguments, with no state kept between calls.
 */
#include "vehicle_setup/radio/radio_mapping.h"

#include <algorithm>

#include "vehicle_setup/radio/rc_calibration_edits.h"

namespace kestrix {

namespace {

constexpr int kMaxRcChannel = 18;

// Used only when the vehicle has no mapping parameter for the function.
int defaultChannel(RcFunction function) {
    switch (function) {
        case RcFunction::roll: return 1;
        case RcFunction::pitch: return 2;
        case RcFunction::throttle: return 3;
        case RcFunction::yaw: return 4;
    }
    return 1;
}

// The fallback covers both a missing parameter and one that does not read as an integer.
int integerOr(const ParameterSet& parameters, const QString& name, int fallback) {
    const auto v = parameters.integer(name);
    return v ? static_cast<int>(*v) : fallback;
}

RcChannelRange rangeOf(RcFunction function, const ParameterSet& parameters, bool ardu) {
    const QString mapName = (ardu ? QStringLiteral("RCMAP_") : QStringLiteral("RC_MAP_")) + rcFunctionWord(function);
    int n = defaultChannel(function);
    if (parameters.has(mapName)) {
        const auto mapped = parameters.integer(mapName);
        // A mapping parameter that is present but outside 1 to 18, such as 0, means unassigned and
        // does not fall back to the default channel.
        if (!mapped || *mapped < 1 || *mapped > kMaxRcChannel) return {};
        n = static_cast<int>(*mapped);
    }
    const QString prefix = QStringLiteral("RC%1_").arg(n);
    RcChannelRange range;
    range.channel = n;
    // ArduPilot names treat any non-zero value as reversed, the others only a negative one: REV at
    // -1 is reversed, while 1 or a missing parameter is normal.
    range.reversed = ardu ? integerOr(parameters, prefix + QStringLiteral("REVERSED"), 0) != 0
                          : parameters[prefix + QStringLiteral("REV")].value_or(1) < 0;
    range.min = integerOr(parameters, prefix + QStringLiteral("MIN"), 1000);
    range.max = integerOr(parameters, prefix + QStringLiteral("MAX"), 2000);
    range.trim = integerOr(parameters, prefix + QStringLiteral("TRIM"), 1500);
    return range;
}

}  // namespace

double RcChannelRange::fraction(double value) const {
    // For 1000 to 2000, 1250 gives 0.25, or 0.75 reversed, and 2100 is held at 1. The first test
    // avoids dividing by zero, and its 0.5 is unchanged by reversal.
    const double linear = min >= max ? 0.5 : std::clamp((value - min) / double(max - min), 0.0, 1.0);
    return reversed ? 1 - linear : linear;
}

const RcChannelRange& RadioMapping::of(RcFunction function) const {
    switch (function) {
        case RcFunction::roll: return roll;
        case RcFunction::pitch: return pitch;
        case RcFunction::yaw: return yaw;
        case RcFunction::throttle: return throttle;
    }
    return roll;
}

std::vector<RcFunction> RadioMapping::functionsOn(int channel) const {
    std::vector<RcFunction> out;
    for (RcFunction f : {RcFunction::roll, RcFunction::pitch, RcFunction::yaw, RcFunction::throttle}) {
        // An unassigned function has no channel and so never equals a number.
        if (of(f).channel == channel) out.push_back(f);
    }
    return out;
}

RadioMapping radioMapping(const ParameterSet& parameters, AutopilotKind kind) {
    const bool ardu = usesArduPilotRcNames(parameters, kind);
    // Positional: the order must follow the fields of RadioMapping.
    return {rangeOf(RcFunction::roll, parameters, ardu), rangeOf(RcFunction::pitch, parameters, ardu),
            rangeOf(RcFunction::yaw, parameters, ardu), rangeOf(RcFunction::throttle, parameters, ardu)};
}

std::optional<RcReverseParam> rcReverseParam(int channel, const ParameterSet& parameters, AutopilotKind kind) {
    const bool ardu = usesArduPilotRcNames(parameters, kind);
    const QString name = QStringLiteral("RC%1_").arg(channel) + (ardu ? QStringLiteral("REVERSED") : QStringLiteral("REV"));
    if (!parameters.has(name)) return std::nullopt;
    return RcReverseParam{name, !ardu};
}

std::optional<int> rcLivePwm(const std::optional<RcStatus>& status, std::optional<int> channel) {
    if (!status || !channel) return std::nullopt;
    // Without a reported count, the whole array counts as valid.
    const int valid = status->channelCount.value_or(static_cast<int>(status->channels.size()));
    // With a count of 8, channel 9 gives none even if its slot holds a value. The last test keeps
    // the index inside the array when the count exceeds it.
    if (*channel < 1 || *channel > valid || *channel > static_cast<int>(status->channels.size())) return std::nullopt;
    return status->channels[*channel - 1];
}

}  // namespace kestrix
