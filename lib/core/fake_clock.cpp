/*
 * Simulates time with a stored time point and an unsorted list of timers, both held in one shared
 * State. Starting a timer appends an entry with an absolute due time and returns a handle that
 * finds the entry again by id through a weak pointer. advance() repeatedly picks the earliest
 * entry, moves the time to it and runs its callback, until nothing more is due by the target.
 */
#include "core/fake_clock.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kestrix {

struct FakeClock::State {
    struct Timer {
        std::uint64_t id;
        TimePoint due;
        Duration interval;  // zero for a single shot
        std::shared_ptr<std::function<void()>> callback;
    };
    // Equal to start, so that wallNow(), which adds the difference of the two, begins at exactly
    // wallStart.
    TimePoint now{std::chrono::hours(1)};
    TimePoint start{std::chrono::hours(1)};
    WallTime wallStart;
    std::uint64_t nextId = 0;
    std::vector<Timer> timers;

    void remove(std::uint64_t id) {
        std::erase_if(timers, [id](const Timer& t) { return t.id == id; });
    }
    bool contains(std::uint64_t id) const {
        return std::any_of(timers.begin(), timers.end(), [id](const Timer& t) { return t.id == id; });
    }
};

namespace {

class FakeTimerControl final : public TimerHandle::Control {
  public:
    FakeTimerControl(std::weak_ptr<FakeClock::State> state, std::uint64_t id)
        : _state(std::move(state)), _id(id) {}
    void cancel() override {
        // Does nothing once the state is gone. An id that has fired or was cancelled before
        // matches no entry.
        if (auto state = _state.lock()) state->remove(_id);
    }
    bool isActive() const override {
        auto state = _state.lock();
        return state && state->contains(_id);
    }

  private:
    std::weak_ptr<FakeClock::State> _state;
    std::uint64_t _id;
};

}  // namespace

FakeClock::FakeClock(WallTime wallStart) : _state(std::make_shared<State>()) {
    _state->wallStart = wallStart;
}

FakeClock::~FakeClock() = default;

Clock::TimePoint FakeClock::now() const { return _state->now; }

Clock::WallTime FakeClock::wallNow() const {
    return _state->wallStart + std::chrono::duration_cast<WallTime::duration>(_state->now - _state->start);
}

TimerHandle FakeClock::singleShot(Duration delay, std::function<void()> callback) {
    const std::uint64_t id = ++_state->nextId;
    // A negative delay counts as zero: the timer is due at once but still waits for advance() or
    // flush().
    _state->timers.push_back(State::Timer{id, _state->now + std::max(delay, Duration::zero()),
                                          Duration::zero(),
                                          std::make_shared<std::function<void()>>(std::move(callback))});
    return TimerHandle(std::make_shared<FakeTimerControl>(_state, id));
}

TimerHandle FakeClock::periodic(Duration interval, std::function<void()> callback) {
    const std::uint64_t id = ++_state->nextId;
    // At least one tick, because a zero interval marks a single shot.
    const Duration step = std::max(interval, Duration(1));
    _state->timers.push_back(State::Timer{id, _state->now + step, step,
                                          std::make_shared<std::function<void()>>(std::move(callback))});
    return TimerHandle(std::make_shared<FakeTimerControl>(_state, id));
}

void FakeClock::advance(Duration by) {
    auto state = _state;  // a callback may destroy the clock's owner
    const TimePoint target = state->now + std::max(by, Duration::zero());
    for (;;) {
        // Searched afresh each round, since callbacks may add or remove timers. Equal due times go
        // to the lower id, the timer started first.
        auto next = std::min_element(
            state->timers.begin(), state->timers.end(),
            [](const auto& a, const auto& b) { return a.due != b.due ? a.due < b.due : a.id < b.id; });
        if (next == state->timers.end() || next->due > target) break;
        state->now = std::max(state->now, next->due);
        // Shares ownership, so the function outlives its entry when that is erased here or by the
        // callback itself.
        auto callback = next->callback;
        if (next->interval == Duration::zero()) {
            state->timers.erase(next);
        } else {
            // Moved on before the callback runs, so that the callback can cancel it. Counting from
            // the due time avoids drift: an interval of 10 advanced by 35 fires at 10, 20 and 30,
            // then waits for 40.
            next->due += next->interval;
        }
        if (*callback) (*callback)();
    }
    state->now = target;
}

int FakeClock::pendingTimers() const { return static_cast<int>(_state->timers.size()); }

}  // namespace kestrix
