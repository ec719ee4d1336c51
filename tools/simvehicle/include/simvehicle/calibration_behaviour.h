#pragma once

#include <chrono>
#include <cstdint>

namespace kestrix::sim {

// How the vehicle's sensor calibrations depart from a clean run, for tests of ground stations.
struct CalibrationBehaviour {
  // Refuse every calibration start with this MAV_RESULT (0: accept).
  std::uint8_t refuse = 0;
  // Calibrations end in failure halfway (a compass reports a bad fit, PX4 says "failed").
  bool fail = false;
  // After the first sign of life the vehicle says nothing more about the calibration.
  bool stall = false;
  // Simulated time between two steps of a calibration.
  std::chrono::milliseconds step{100};

  bool operator==(const CalibrationBehaviour&) const = default;
};

}  // namespace kestrix::sim
