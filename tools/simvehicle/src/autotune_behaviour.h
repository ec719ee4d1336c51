#pragma once

#include <chrono>
#include <cstdint>

#include "flight_model.h"
#include "vehicle_core.h"

namespace kestrix::sim {

// PX4's autotune as a ground station sees it: DO_AUTOTUNE_ENABLE starts a tune while flying and
// every later request is answered with its progress (IN_PROGRESS) until the tune has run its
// time (ACCEPTED, then idle again). Landing or disarming midway makes the next answer FAILED;
// a request on the ground is DENIED; param1 0 stops a running tune.
class AutotuneBehaviour {
 public:
  struct Answer {
    std::uint8_t result = 0;  // MAV_RESULT
    std::uint8_t progress = 0;
  };

  AutotuneBehaviour(VehicleCore& core, const FlightModel& flight) : core_(core), flight_(flight) {}

  Answer request(float enable);

  static constexpr SimDuration kTuneTime = std::chrono::seconds(20);

 private:
  bool flying() const;

  VehicleCore& core_;
  const FlightModel& flight_;
  bool running_ = false;
  SimTime started_{0};
};

}  // namespace kestrix::sim
