#pragma once

#include <chrono>

namespace kestrix::sim {

// Link faults between one vehicle and its ground station.
struct FaultSettings {
  double loss_percent = 0;              // frames lost, in each direction
  std::chrono::milliseconds latency{0};  // simulated delay added to every frame the vehicle sends
  double duplicate_percent = 0;         // frames the vehicle sends twice
  double reorder_percent = 0;           // frames held back and sent after the next one
  double replay_percent = 0;            // after a frame, one of the last thousand sent again (stale)
  bool silent = false;                  // the vehicle neither answers nor sends anything

  bool operator==(const FaultSettings&) const = default;
};

}  // namespace kestrix::sim
