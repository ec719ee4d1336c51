#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "core_error.h"
#include "core_instance.h"
#include "kestrix_core.h"

namespace vantrel {

// Records the text of a failed call where kestrix_last_error_message will look for it: on the
// handle for the calling thread, or in the calling thread's detached slot without a handle.
inline void recordError(KestrixHandle* handle, std::string text) {
    if (handle != nullptr) {
        handle->lastError().set(std::move(text));
    } else {
        setDetachedError(std::move(text));
    }
}

// Runs the body of one C function: no exception crosses the boundary; a failure becomes its
// status and its text.
template <typename Body>
std::int32_t guardCall(KestrixHandle* handle, Body&& body) noexcept {
    try {
        return body();
    } catch (const CoreError& e) {
        recordError(handle, e.what());
        return e.status();
    } catch (const std::bad_alloc&) {
        recordError(handle, "out of memory");
        return KESTRIX_ERR_NO_MEMORY;
    } catch (const std::exception& e) {
        recordError(handle, std::string("internal error: ") + e.what());
        return KESTRIX_ERR_INTERNAL;
    } catch (...) {
        recordError(handle, "internal error");
        return KESTRIX_ERR_INTERNAL;
    }
}

// The same for calls that need a handle: a null handle fails with status 1.
template <typename Body>
std::int32_t withHandle(KestrixHandle* handle, const char* function, Body&& body) noexcept {
    return guardCall(handle, [&]() -> std::int32_t {
        if (handle == nullptr) {
            fail(KESTRIX_ERR_INVALID_ARGUMENT, std::string(function) + ": handle must not be null");
        }
        return body(*handle);
    });
}

}  // namespace vantrel
