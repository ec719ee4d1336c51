#pragma once

#include <chrono>

namespace kestrix::sim {

// Simulated time since the vehicle booted. It advances in ticks, either with the wall clock
// (optionally faster than real time) or only when a test steps it.
using SimDuration = std::chrono::microseconds;
using SimTime = std::chrono::microseconds;

}  // namespace kestrix::sim
