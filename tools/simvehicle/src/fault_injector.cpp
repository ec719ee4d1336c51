/*
 * Drops, delays, reorders, duplicates and replays frames on a link, with random draws that repeat
 * for the same seed. outgoing() decides on loss and delay, then transmit() applies the other
 * faults as the frame leaves. release() has to be called regularly, or delayed and held frames
 * stay behind.
 */
#include "fault_injector.h"

namespace kestrix::sim {

bool FaultInjector::chance(double percent) {
  // A fault set to zero draws no random number, so it does not shift the sequence the other faults
  // see.
  if (percent <= 0) return false;
  return std::uniform_real_distribution<double>(0, 100)(rng_) < percent;
}

bool FaultInjector::incoming() { return !settings_.silent && !chance(settings_.loss_percent); }

void FaultInjector::outgoing(std::span<const std::uint8_t> frame, SimTime now) {
  if (settings_.silent || chance(settings_.loss_percent)) return;
  std::vector<std::uint8_t> copy(frame.begin(), frame.end());
  if (settings_.latency.count() > 0) {
    delayed_.emplace_back(now + std::chrono::duration_cast<SimDuration>(settings_.latency), std::move(copy));
    return;
  }
  transmit(std::move(copy));
}

namespace {
constexpr std::size_t kReplayHistory = 1000;
}

void FaultInjector::transmit(std::vector<std::uint8_t> frame) {
  // Only one frame is held at a time: with A held, B goes out first and A right after it.
  if (!held_ && chance(settings_.reorder_percent)) {
    held_ = std::move(frame);
    return;
  }
  send_(frame);
  if (chance(settings_.duplicate_percent)) send_(frame);
  if (settings_.replay_percent > 0) {
    if (!sent_.empty() && chance(settings_.replay_percent)) {
      // The current frame joins sent_ only afterwards, so a replay picks an earlier one.
      send_(sent_[std::uniform_int_distribution<std::size_t>(0, sent_.size() - 1)(rng_)]);
    }
    sent_.push_back(frame);
    if (sent_.size() > kReplayHistory) sent_.pop_front();
  }
  if (held_) {
    auto late = std::move(*held_);
    held_.reset();
    send_(late);
  }
}

void FaultInjector::release(SimTime now) {
  // Only the front is checked, so a frame with a shorter latency still waits behind an older one
  // with a longer latency.
  while (!delayed_.empty() && delayed_.front().first <= now) {
    auto frame = std::move(delayed_.front().second);
    delayed_.pop_front();
    transmit(std::move(frame));
  }
  if (held_) {  // nothing followed it within the tick
    auto late = std::move(*held_);
    held_.reset();
    send_(late);
  }
}

}  // namespace kestrix::sim
