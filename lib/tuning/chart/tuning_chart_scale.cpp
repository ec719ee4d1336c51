/*
 * Works out axis steps and value limits for a chart, as pure functions of their arguments.
 */
#include "tuning/chart/tuning_chart_scale.h"

#include <algorithm>
#include <cmath>

namespace kestrix {

double tuningTickStep(int n, double span) {
    if (!(span > 0)) return 1;
    const double raw = span / n;
    // For a span of 60 and n of 4, raw is 15, magnitude 10 and fraction 1.5, so the step is 20.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    if (fraction <= 1) return magnitude;
    if (fraction <= 2) return magnitude * 2;
    if (fraction <= 5) return magnitude * 5;
    return magnitude * 10;
}

TuningValueRange tuningValueRange(std::span<const double> values) {
    if (values.empty()) return {};
    if (std::ranges::any_of(values, [](double v) { return !std::isfinite(v); })) return {};
    const auto [lowest, highest] = std::ranges::minmax(values);
    const double lo = std::floor(lowest / 5) * 5;
    const double hi = std::ceil(highest / 5) * 5;
    // Equal values on a multiple of 5 would leave no height: 10 and 10 become 5 to 15.
    if (lo == hi) return {.max = hi + 5, .min = lo - 5};
    return {.max = hi, .min = lo};
}

}  // namespace kestrix
