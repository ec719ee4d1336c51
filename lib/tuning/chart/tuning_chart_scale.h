#pragma once

#include <span>

namespace kestrix {

// A tidy step (1, 2 or 5 times a power of ten) cutting `span` into about `n` parts; 1 when the
// span is not positive.
double tuningTickStep(int n, double span);

struct TuningValueRange {
    double max = 5;
    double min = -5;
};

// The values' range widened outward to multiples of 5; −5..5 when empty or not all finite.
TuningValueRange tuningValueRange(std::span<const double> values);

}  // namespace kestrix
