/*
 * Keeps an autotune run as a flag and a start time, and works out its state only when a request
 * arrives. Nothing runs in between, so a tune that is over stays marked as running until the next
 * request reports its end and clears it.
 */
#include "autotune_behaviour.h"

#include <algorithm>

#include "mavlink/enums.h"

namespace kestrix::sim {

using namespace mavlink;

bool AutotuneBehaviour::flying() const {
  return flight_.armed() && flight_.landed_state() == MavLandedState::IN_AIR;
}

AutotuneBehaviour::Answer AutotuneBehaviour::request(float enable) {
  if (enable < 0.5f) {
    running_ = false;
    return {MavResult::ACCEPTED, 0};
  }
  if (!running_) {
    if (!flying()) return {MavResult::DENIED, 0};
    running_ = true;
    started_ = core_.now;
    return {MavResult::IN_PROGRESS, 0};
  }
  // Tested before the elapsed time, so a vehicle that has landed gets FAILED even if the tune time
  // is already over.
  if (!flying()) {
    running_ = false;
    return {MavResult::FAILED, 0};
  }
  const auto elapsed = core_.now - started_;
  if (elapsed >= kTuneTime) {
    running_ = false;
    return {MavResult::ACCEPTED, 100};
  }
  // 5 s into the 20 s gives 25. The cap of 99 keeps 100 for the final ACCEPTED.
  const auto percent = elapsed.count() * 100 / kTuneTime.count();
  return {MavResult::IN_PROGRESS, static_cast<std::uint8_t>(std::clamp<long long>(percent, 0, 99))};
}

}  // namespace kestrix::sim
