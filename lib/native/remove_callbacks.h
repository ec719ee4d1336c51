#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "native/core_context.h"
#include "native/native_receiver.h"

namespace kestrix {

// Removes every callback line of a bridge, in order, handing each receiver to `release` (the
// bridge's delayed release). A removal that throws does not stop the others; the first error is
// rethrown at the end.
template <typename... Lines>
void removeCallbacks(const CoreContext& context,
                     const std::function<void(std::shared_ptr<NativeReceiverBase>)>& release, Lines&... lines) {
    std::exception_ptr first;
    auto removeOne = [&](auto& line) {
        try {
            line.remove(context, release);
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
    };
    (removeOne(lines), ...);
    if (first) {
        std::rethrow_exception(first);
    }
}

}  // namespace kestrix
