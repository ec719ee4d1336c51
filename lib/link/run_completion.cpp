/*
 * Marks the run ended once and posts one resume per waiter, skipped if its frame has gone.
 */
#include "link/run_completion.h"

#include "core/stream.h"

namespace kestrix {

void RunCompletion::complete() {
    if (_done) return;
    _done = true;
    for (auto& weak : std::exchange(_waiters, {})) {
        postToEventLoop([weak] {
            if (auto waiter = weak.lock()) waiter->handle.resume();
        });
    }
}

}  // namespace kestrix
