#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vantrel {

// A failed call: the status it returns and the text kestrix_last_error_message gives for it.
// Thrown inside the core, turned into a status at the C boundary (call_guard.h).
class CoreError : public std::runtime_error {
public:
    CoreError(std::int32_t status, std::string message) : std::runtime_error(std::move(message)), _status(status) {}
    std::int32_t status() const { return _status; }

private:
    std::int32_t _status;
};

[[noreturn]] inline void fail(std::int32_t status, std::string message) { throw CoreError(status, std::move(message)); }

}  // namespace vantrel
