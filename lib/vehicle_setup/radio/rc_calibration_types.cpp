/*
 * Fixed lookups for stick functions and calibration steps: display titles, the words used in
 * parameter names, the number shown for a step and the stick it moves.
 */
#include "vehicle_setup/radio/rc_calibration_types.h"

namespace kestrix {

QString rcFunctionTitle(RcFunction function) {
    switch (function) {
        case RcFunction::roll: return QStringLiteral("Roll");
        case RcFunction::pitch: return QStringLiteral("Pitch");
        case RcFunction::yaw: return QStringLiteral("Yaw");
        case RcFunction::throttle: return QStringLiteral("Throttle");
    }
    return {};
}

// These words become part of parameter names, so they must keep this exact spelling and not be
// translated.
QString rcFunctionWord(RcFunction function) {
    switch (function) {
        case RcFunction::roll: return QStringLiteral("ROLL");
        case RcFunction::pitch: return QStringLiteral("PITCH");
        case RcFunction::yaw: return QStringLiteral("YAW");
        case RcFunction::throttle: return QStringLiteral("THROTTLE");
    }
    return {};
}

std::optional<int> rcCalStepNumber(RcCalStep step) {
    if (step == RcCalStep::done || step == RcCalStep::failed) return std::nullopt;
    // Relies on the declared order of the enum: center is 0 and shows as 1, switches is 10 and
    // shows as 11. Inserting or moving a step changes the numbers.
    return static_cast<int>(step) + 1;
}

std::optional<RcFunction> rcCalStepFunction(RcCalStep step) {
    switch (step) {
        case RcCalStep::throttleUp:
        case RcCalStep::throttleDown: return RcFunction::throttle;
        case RcCalStep::yawRight:
        case RcCalStep::yawLeft: return RcFunction::yaw;
        case RcCalStep::rollRight:
        case RcCalStep::rollLeft: return RcFunction::roll;
        case RcCalStep::pitchDown:
        case RcCalStep::pitchUp:
        case RcCalStep::pitchCenter: return RcFunction::pitch;
        default: return std::nullopt;
    }
}

}  // namespace kestrix
