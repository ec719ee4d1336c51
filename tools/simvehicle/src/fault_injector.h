#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "simvehicle/fault_settings.h"
#include "simvehicle/sim_time.h"

namespace kestrix::sim {

// Applies a link's faults to the frames between a vehicle and its transport.
class FaultInjector {
 public:
  using Send = std::function<void(std::span<const std::uint8_t>)>;

  FaultInjector(std::uint32_t seed, Send send) : rng_(seed), send_(std::move(send)) {}

  void set(const FaultSettings& settings) { settings_ = settings; }
  const FaultSettings& settings() const noexcept { return settings_; }

  // A frame the vehicle sends at simulated time `now`.
  void outgoing(std::span<const std::uint8_t> frame, SimTime now);
  // Whether a frame from the ground station reaches the vehicle.
  bool incoming();
  // Sends the delayed and held-back frames that are due.
  void release(SimTime now);

 private:
  bool chance(double percent);
  void transmit(std::vector<std::uint8_t> frame);

  FaultSettings settings_;
  std::mt19937 rng_;
  Send send_;
  std::deque<std::pair<SimTime, std::vector<std::uint8_t>>> delayed_;
  std::optional<std::vector<std::uint8_t>> held_;  // reordered: goes out after the next frame
  std::deque<std::vector<std::uint8_t>> sent_;      // the latest frames, for stale replays
};

}  // namespace kestrix::sim
