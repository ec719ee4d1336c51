#pragma once

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

// Time as the application sees it. Every time-out and tick goes through a Clock handed in by the
// owner, so tests drive time with FakeClock instead of sleeping.

namespace kestrix {

// A started timer. Cancels on destruction; movable, not copyable.
class TimerHandle {
  public:
    class Control {
      public:
        virtual ~Control() = default;
        virtual void cancel() = 0;
        virtual bool isActive() const = 0;
    };

    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<Control> control) : _control(std::move(control)) {}
    ~TimerHandle() { cancel(); }
    TimerHandle(TimerHandle&&) noexcept = default;
    TimerHandle& operator=(TimerHandle&& other) noexcept {
        if (this != &other) {
            cancel();
            _control = std::move(other._control);
        }
        return *this;
    }
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;

    void cancel() {
        if (auto control = std::move(_control)) control->cancel();
    }
    // A single-shot timer is active until it fires; a periodic one until cancelled.
    bool isActive() const { return _control && _control->isActive(); }

  private:
    std::shared_ptr<Control> _control;
};

class Clock {
  public:
    using Duration = std::chrono::milliseconds;
    using TimePoint = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;

    // Monotonic time, for time-outs and freshness.
    virtual TimePoint now() const = 0;
    // Calendar time, for time stamps shown to the operator.
    virtual WallTime wallNow() const = 0;

    // Runs `callback` once after `delay` (0: on a later turn of the event loop).
    virtual TimerHandle singleShot(Duration delay, std::function<void()> callback) = 0;
    // Runs `callback` every `interval` until the handle is cancelled.
    virtual TimerHandle periodic(Duration interval, std::function<void()> callback) = 0;

    // co_await clock.sleep(d) inside a coroutine. Destroying the suspended coroutine cancels
    // the timer.
    class SleepAwaiter {
      public:
        SleepAwaiter(Clock& clock, Duration delay) : _clock(clock), _delay(delay) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            _timer = _clock.singleShot(_delay, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept {}

      private:
        Clock& _clock;
        Duration _delay;
        TimerHandle _timer;
    };
    SleepAwaiter sleep(Duration delay) { return SleepAwaiter(*this, delay); }
};

// The real clock: steady and system clocks, Qt timers on the calling thread's event loop.
Clock& systemClock();

}  // namespace kestrix
