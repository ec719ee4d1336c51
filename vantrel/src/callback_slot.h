#pragma once

#include <mutex>

namespace vantrel {

// One installed callback of the C interface: the function and the user pointer handed back
// with every call.
//
// The slot's lock is held for the whole invocation, so
//  - set() waits for an invocation in progress: once a removing set() has returned, the old
//    function is never called again;
//  - invocations of one slot never overlap, so deliveries keep the order in which they were made.
// The lock is recursive so that a callback may itself replace or remove its slot.
template <typename Fn>
class CallbackSlot {
public:
    void set(Fn fn, void* user) {
        std::lock_guard lock(_mutex);
        _fn = fn;
        _user = fn ? user : nullptr;
    }

    bool installed() const {
        std::lock_guard lock(_mutex);
        return _fn != nullptr;
    }

    // Calls the installed function with `args` and the user pointer; false when none is installed
    // (the caller still owns whatever it meant to hand over).
    template <typename... Args>
    bool invoke(Args... args) {
        std::lock_guard lock(_mutex);
        if (!_fn) {
            return false;
        }
        _fn(args..., _user);
        return true;
    }

private:
    mutable std::recursive_mutex _mutex;
    Fn _fn = nullptr;
    void* _user = nullptr;
};

}  // namespace vantrel
