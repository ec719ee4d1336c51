/*
 * Works out where a ruler's ticks and labels go and which grid value lies nearest to a given one,
 * in plain functions that keep no state.
 */
#include "tuning/ruler/tuning_ruler_scale.h"

#include <algorithm>
#include <cmath>

namespace kestrix {

namespace {

constexpr double kMinSpacing = 6;
constexpr double kMajorSpan = 52;

int labelSteps(const TuningGain& gain) { return std::max(1, gain.rulerTicks); }

}  // namespace

int tuningRulerDecimals(double value) {
    // 0.05 fails at d = 0 and d = 1 and gives 5 at d = 2, so it needs 2 decimals.
    for (int d = 0; d <= 5; ++d) {
        const double scaled = value * std::pow(10.0, d);
        if (std::abs(scaled - std::round(scaled)) <= 1e-6) return d;
    }
    return 6;
}

double tuningRulerSnap(const TuningGain& gain, double value) {
    // The nearest step is rounded again to the gain's decimals to drop floating-point noise: with
    // step 0.05 and 2 decimals, 0.17 gives k = 3 and then 0.15.
    const double k = std::round(value / gain.step);
    const double factor = std::pow(10.0, gain.decimals);
    // std::round rounds half away from zero.
    const double rounded = std::round(k * gain.step * factor) / factor;
    return std::clamp(rounded, gain.min, gain.max);
}

TuningRulerScale tuningRulerScale(const TuningGain& gain, double value, double dragOffset, double width) {
    TuningRulerScale scale;
    const int c = labelSteps(gain);
    const double step = gain.step;
    // The ticks of one label share 52 px: 5 ticks get 10.4 px each, while 10 would get 5.2 and are
    // held at 6.
    scale.spacing = std::max(kMinSpacing, kMajorSpan / c);
    scale.centre = value - (dragOffset / scale.spacing) * step;
    // A centre that is not finite could not be cast to a tick index below; the scale then stays
    // without ticks.
    if (!(step > 0) || !std::isfinite(scale.centre)) return scale;

    const int decimals = tuningRulerDecimals(step * c);
    const double half = width / 2;
    const auto f = static_cast<long long>(std::ceil(half / scale.spacing));
    const auto first = static_cast<long long>(std::floor(scale.centre / step)) - (f + 1);
    const auto last = static_cast<long long>(std::ceil(scale.centre / step)) + f + 1;
    for (long long i = first; i <= last; ++i) {
        const double tickValue = static_cast<double>(i) * step;
        const double x = (tickValue - scale.centre) / step * scale.spacing + half;
        if (x < -1 || x > width + 1) continue;
        // The second modulo keeps the remainder non-negative below zero: i = -3 with c = 5 gives
        // 2.
        const bool major = ((i % c) + c) % c == 0;
        const bool inRange = gain.accepts(tickValue);
        scale.ticks.append({inRange, major, x});
        // A gain that cannot go below zero gets no negative labels: they only look like choices.
        const bool meaningless = tickValue < 0 && gain.min >= 0;
        if (major && !meaningless && std::abs(x - half) >= kTuningRulerLabelClearance) {
            const QString text = QString::number(tickValue, 'f', decimals);
            // The value is read back from the text, so a tap picks exactly the number shown.
            scale.labels.append({x, text, text.toDouble(), inRange});
        }
    }
    return scale;
}

}  // namespace kestrix
