#pragma once

#include <optional>

namespace kestrix {

// One point of a tuning chart.
struct TuningSample {
    double time = 0;  // seconds since the chart's time axis began
    double response = 0;
    std::optional<double> setpoint;

    bool operator==(const TuningSample&) const = default;
};

}  // namespace kestrix
