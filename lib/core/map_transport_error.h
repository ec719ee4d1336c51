#pragma once

#include <exception>

#include "core/failure.h"

namespace kestrix {

// The one translation from anything the native binding (or the code around it) throws into a
// Failure. Never throws. Use it in a catch-all:
//     catch (...) { return fail(mapTransportError(std::current_exception())); }
Failure mapTransportError(const std::exception_ptr& error);

}  // namespace kestrix
