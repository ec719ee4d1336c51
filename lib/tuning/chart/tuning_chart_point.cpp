/*
 * Turns one controller state record into the response and setpoint a tuning chart plots. The
 * controller and axis first select a slot, then the controller alone decides whether the attitude
 * or the local position groups are read and whether values are converted to degrees. The group and
 * stream lookups repeat the same split, rate and attitude against the rest, so a change to one
 * must be made in all of them.
 */
#include "tuning/chart/tuning_chart_point.h"

#include <cmath>
#include <numbers>

namespace kestrix {

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

// Index of the value within its group of six.
std::optional<int> valueIndex(TuningController controller, TuningAxis axis) {
    // Rate and attitude share one group, with attitude in slots 0 to 2 and rate in 3 to 5. An axis
    // that does not belong to the controller, such as roll for velocity, gives none.
    switch (controller) {
        case TuningController::rate:
            if (axis == TuningAxis::roll) return 3;
            if (axis == TuningAxis::pitch) return 4;
            if (axis == TuningAxis::yaw) return 5;
            return std::nullopt;
        case TuningController::attitude:
            if (axis == TuningAxis::roll) return 0;
            if (axis == TuningAxis::pitch) return 1;
            if (axis == TuningAxis::yaw) return 2;
            return std::nullopt;
        case TuningController::velocity:
            if (axis == TuningAxis::horizontal) return 4;
            if (axis == TuningAxis::vertical) return 5;
            return std::nullopt;
        case TuningController::position:
            if (axis == TuningAxis::horizontal) return 1;
            if (axis == TuningAxis::vertical) return 2;
            return std::nullopt;
    }
    return std::nullopt;
}

// The inner fmod keeps the sign of its input, so 360 is added and the result folded again: -90
// degrees becomes 270, and 725 becomes 5, then 365, then 5.
double heading(double radians) { return std::fmod(std::fmod(radians * kDegrees, 360.0) + 360.0, 360.0); }

}  // namespace

std::optional<TuningChartPoint> tuningChartPoint(const ControllerState& record, TuningController controller,
                                                 TuningAxis axis) {
    const auto index = valueIndex(controller, axis);
    if (!index) return std::nullopt;
    const bool attitudeLoop =
        controller == TuningController::rate || controller == TuningController::attitude;
    const ControllerValues& measured = attitudeLoop ? record.attitude : record.localPosition;
    const ControllerValues& wanted = attitudeLoop ? record.attitudeSetpoint : record.localSetpoint;
    const auto& response = measured[static_cast<std::size_t>(*index)];
    // A missing response drops the whole point, while a missing setpoint further down only leaves
    // that field empty.
    if (!response) return std::nullopt;
    const auto& setpoint = wanted[static_cast<std::size_t>(*index)];

    auto convert = [&](double value) {
        if (!attitudeLoop) return value;
        // Only the yaw angle is wrapped to 0 up to 360. Yaw rate keeps its sign, so a turn the
        // other way stays negative.
        if (controller == TuningController::attitude && axis == TuningAxis::yaw) return heading(value);
        return value * kDegrees;
    };
    TuningChartPoint point{convert(*response), std::nullopt};
    if (setpoint) point.setpoint = convert(*setpoint);
    return point;
}

ControllerGroup tuningResponseGroup(TuningController controller) {
    return controller == TuningController::rate || controller == TuningController::attitude
               ? ControllerGroup::attitude
               : ControllerGroup::localPosition;
}

ControllerStream tuningStream(TuningController controller) {
    return controller == TuningController::rate || controller == TuningController::attitude
               ? ControllerStream::attitude
               : ControllerStream::position;
}

std::optional<FlightModeChoice> tuningFlightMode(const VehicleTarget& target, const QString& name) {
    const QString wanted = name.toUpper();
    for (const FlightModeChoice& mode : target.availableModes) {
        if (mode.name.toUpper() == wanted) return mode;
    }
    return std::nullopt;
}

}  // namespace kestrix
