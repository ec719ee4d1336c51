/*
 * Turns a finished calibration into parameter edits for the vehicle's own naming scheme. Channel
 * ranges come first, then the stick mapping and, with PX4 names, the channel count. Everything
 * passes through one filter that compares it with the vehicle's current parameters.
 */
#include "vehicle_setup/radio/rc_calibration_edits.h"

#include <algorithm>

namespace kestrix {

bool usesArduPilotRcNames(const ParameterSet& parameters, AutopilotKind kind) {
    switch (kind) {
        case AutopilotKind::arduPilot: return true;
        case AutopilotKind::px4: return false;
        case AutopilotKind::unknown: return parameters.has(QStringLiteral("RCMAP_ROLL"));
    }
    return false;
}

OrderedMap<double> radioCalibrationEdits(const RcCalibrationResult& result, const ParameterSet& parameters,
                                         AutopilotKind kind) {
    const bool ardu = usesArduPilotRcNames(parameters, kind);
    OrderedMap<double> edits;
    // A name the vehicle doesn't have is dropped silently, so channels beyond its parameter set
    // add nothing.
    auto propose = [&](const QString& name, double value) {
        const auto current = parameters[name];
        if (current && *current != value) edits.set(name, value);
    };
    for (const auto& [n, channel] : result.channels) {
        const QString prefix = QStringLiteral("RC%1_").arg(n);
        propose(prefix + QStringLiteral("MIN"), channel.min);
        propose(prefix + QStringLiteral("MAX"), channel.max);
        propose(prefix + QStringLiteral("TRIM"), channel.trim);
        // Direction is known for stick channels alone, so other channels keep their current
        // reversal setting.
        const bool stick = std::any_of(result.detected.begin(), result.detected.end(),
                                       [n = n](const auto& e) { return e.second == n; });
        if (!stick) continue;
        // A reversed channel is 1 in REVERSED but -1 in REV; a normal one is 0 or 1.
        if (ardu) {
            propose(prefix + QStringLiteral("REVERSED"), channel.reversed ? 1 : 0);
        } else {
            propose(prefix + QStringLiteral("REV"), channel.reversed ? -1 : 1);
        }
    }
    for (const auto& [function, channel] : result.detected) {
        // Roll on channel 1, for example, becomes RCMAP_ROLL = 1 or RC_MAP_ROLL = 1.
        propose((ardu ? QStringLiteral("RCMAP_") : QStringLiteral("RC_MAP_")) + rcFunctionWord(function), channel);
    }
    if (!ardu) propose(QStringLiteral("RC_CHAN_CNT"), result.channelCount);
    return edits;
}

}  // namespace kestrix
