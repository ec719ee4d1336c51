#pragma once

#include <chrono>

namespace vantrel {

// The protocol engines never read a clock themselves: they are handed the current time, so tests
// move time on instead of sleeping.
using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Duration = Clock::duration;

}  // namespace vantrel
