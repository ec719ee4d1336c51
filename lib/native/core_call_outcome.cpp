/*
 * Turns a stored call outcome into an exception; a captured error wins over the status.
 */
#include "native/core_call_outcome.h"

#include "core/kestrix_exception.h"

namespace kestrix {

void CoreCallOutcome::check() const {
    if (error) std::rethrow_exception(error);
    if (status != 0) throwForStatus(status, message);
}

}  // namespace kestrix
