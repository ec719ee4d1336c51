#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace kestrix {

// Turns 90 kHz RTP time stamps into send times on the relay's clock: the first frame after an
// anchor goes out one playout delay after it arrived, later ones keep their time stamp spacing.
// A late frame pushes the anchor later; a frame early by more than the delay pulls it earlier
// by at most 1 ms. Due times never go backwards.
class FramePacer {
  public:
    using Time = std::chrono::microseconds;

    static constexpr Time kLargestStep{1000};
    static constexpr std::int64_t kReanchorTicks = 900000;  // 10 s

    explicit FramePacer(Time playoutDelay) : _playoutDelay(playoutDelay) {}

    Time due(std::uint32_t timestamp, Time now);
    void reset();

  private:
    Time _playoutDelay;
    std::optional<std::uint32_t> _anchorTimestamp;
    Time _anchorTime{0};
    std::optional<Time> _lastDue;
};

}  // namespace kestrix
