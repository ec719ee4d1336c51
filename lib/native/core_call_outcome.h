#pragma once

#include <QString>
#include <cstdint>
#include <exception>

namespace kestrix {

// How a core call made on a worker thread ended: its status and, after a non-zero status, the
// core's error text, queried on that same thread right after the call; or what the call threw
// (a function the library lacks).
struct CoreCallOutcome {
    std::int32_t status = 0;
    QString message;
    std::exception_ptr error;

    // Rethrows the error, or throws the exception of a non-zero status with the core's text.
    void check() const;
};

}  // namespace kestrix
