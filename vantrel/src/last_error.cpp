/*
 * Keeps error texts apart by thread in two ways: a map under a mutex for each instance, and a
 * thread-local string for calls that have no instance.
 */
#include "last_error.h"

namespace vantrel {

void LastError::set(std::string text) {
    std::lock_guard lock(_mutex);
    _byThread[std::this_thread::get_id()] = std::move(text);
}

std::string LastError::get() const {
    std::lock_guard lock(_mutex);
    const auto it = _byThread.find(std::this_thread::get_id());
    return it == _byThread.end() ? std::string() : it->second;
}

namespace {
thread_local std::string tlsDetachedError;
}

void setDetachedError(std::string text) { tlsDetachedError = std::move(text); }

// Refers to the calling thread's own string, so its next setDetachedError() changes the text
// behind the reference.
const std::string& detachedError() { return tlsDetachedError; }

}  // namespace vantrel
