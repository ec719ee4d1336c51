#include "retry_timeout.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {
double seconds(Duration d) { return std::chrono::duration<double>(d).count(); }
Duration fromSeconds(double s) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}
}  // namespace

RetryTimeout::RetryTimeout(Limits limits)
    : _limits(limits), _current(std::clamp(limits.initial, limits.minimum, limits.maximum)) {}

void RetryTimeout::measured(Duration roundTrip) {
    const double sample = std::max(0.0, seconds(roundTrip));
    if (!_measured) {
        _measured = true;
        _smoothed = sample;
        _variation = sample / 2;
    } else {
        _variation = 0.75 * _variation + 0.25 * std::abs(_smoothed - sample);
        _smoothed = 0.875 * _smoothed + 0.125 * sample;
    }
    _current = std::clamp(fromSeconds(_smoothed + 4 * _variation), _limits.minimum, _limits.maximum);
}

void RetryTimeout::timedOut() { _current = std::min(_current * 2, _limits.maximum); }

}  // namespace vantrel
