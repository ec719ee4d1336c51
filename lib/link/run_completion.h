#pragma once

#include <coroutine>
#include <memory>
#include <vector>

namespace kestrix {

// The end of a run that several coroutines may wait for. Waiters resume on a later turn of
// the event loop; waiting after the end does not suspend.
class RunCompletion {
    struct Waiter {
        std::coroutine_handle<> handle;
    };

  public:
    bool isDone() const { return _done; }
    void complete();

    class Awaiter {
      public:
        explicit Awaiter(std::shared_ptr<RunCompletion> completion) : _completion(std::move(completion)) {}
        bool await_ready() const noexcept { return _completion->_done; }
        void await_suspend(std::coroutine_handle<> handle) {
            _waiter = std::make_shared<Waiter>(Waiter{handle});
            _completion->_waiters.push_back(_waiter);
        }
        void await_resume() const noexcept {}

      private:
        std::shared_ptr<RunCompletion> _completion;
        std::shared_ptr<Waiter> _waiter;  // a destroyed frame drops it, and is not resumed
    };

  private:
    bool _done = false;
    std::vector<std::weak_ptr<Waiter>> _waiters;
};

inline RunCompletion::Awaiter untilDone(std::shared_ptr<RunCompletion> completion) {
    return RunCompletion::Awaiter(std::move(completion));
}

}  // namespace kestrix
