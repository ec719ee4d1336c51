#pragma once

#include <memory>

#include "core/clock.h"

namespace kestrix {

// A clock for tests: time stands still until advance() moves it, and timers fire only then,
// synchronously, in the order they fall due.
class FakeClock final : public Clock {
  public:
    // Calendar time starts at 2024-01-01 00:00:00 UTC unless given.
    explicit FakeClock(WallTime wallStart = WallTime(std::chrono::seconds(1704067200)));
    ~FakeClock() override;

    TimePoint now() const override;
    WallTime wallNow() const override;
    TimerHandle singleShot(Duration delay, std::function<void()> callback) override;
    TimerHandle periodic(Duration interval, std::function<void()> callback) override;

    // Moves time forward by `by`, firing on the way every timer that falls due (timers that
    // the callbacks start are included when they fall due in time), each at its own time.
    void advance(Duration by);
    // Fires what is due now, zero-delay timers included.
    void flush() { advance(Duration::zero()); }
    // Timers started and neither fired (single-shot) nor cancelled.
    int pendingTimers() const;

    struct State;

  private:
    std::shared_ptr<State> _state;
};

}  // namespace kestrix
