#pragma once

#include <condition_variable>
#include <mutex>

namespace vantrel {

// Counts the calls that wait for the vehicle (a mission upload) on a thread of the application,
// so that destroying the core lets them finish with the core still there.
class BlockingCalls {
  public:
    class Pass {
      public:
        explicit Pass(BlockingCalls& calls) : _calls(calls) {
            std::lock_guard lock(_calls._mutex);
            ++_calls._active;
        }
        ~Pass() {
            std::lock_guard lock(_calls._mutex);
            if (--_calls._active == 0) {
                _calls._idle.notify_all();
            }
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

      private:
        BlockingCalls& _calls;
    };

    // Returns once no such call is in progress.
    void waitUntilNone() {
        std::unique_lock lock(_mutex);
        _idle.wait(lock, [this] { return _active == 0; });
    }

  private:
    std::mutex _mutex;
    std::condition_variable _idle;
    int _active = 0;
};

}  // namespace vantrel
