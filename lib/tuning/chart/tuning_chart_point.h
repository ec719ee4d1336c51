#pragma once

#include <QString>
#include <optional>

#include "native/controller_state.h"
#include "parameters/vehicle_target.h"
#include "telemetry/flight_mode_choice.h"
#include "vehicle_setup/tuning_config/tuning_gain.h"

namespace kestrix {

struct TuningChartPoint {
    double response = 0;
    std::optional<double> setpoint;

    bool operator==(const TuningChartPoint&) const = default;
};

// The measured value and setpoint one record gives the chart of that controller and axis, in
// the chart's unit; none when the record lacks the measured value.
std::optional<TuningChartPoint> tuningChartPoint(const ControllerState& record, TuningController controller,
                                                 TuningAxis axis);
// The record group whose arrival makes a sample.
ControllerGroup tuningResponseGroup(TuningController controller);
// The telemetry the core is asked to stream fast for that controller.
ControllerStream tuningStream(TuningController controller);
// The first available mode of that name, in any letter case.
std::optional<FlightModeChoice> tuningFlightMode(const VehicleTarget& target, const QString& name);

}  // namespace kestrix
