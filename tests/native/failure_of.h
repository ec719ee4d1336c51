#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "core/kestrix_exception.h"

namespace kestrix::test {

// The status and message of a KestrixException; {-1, ""} for anything else.
inline std::pair<int, QString> failureOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const KestrixException& e) {
        return {e.status(), e.message()};
    } catch (...) {
        return {-1, QString()};
    }
}

}  // namespace kestrix::test
