#pragma once

#include <exception>
#include <vector>

#include "core/stream.h"

namespace kestrix::test {

// Collects what a stream delivers: its values, its errors and whether it ended.
template <typename T>
struct Collector {
    std::vector<T> values;
    std::vector<std::exception_ptr> errors;
    bool done = false;
    Subscription subscription;

    explicit Collector(const Stream<T>& stream) {
        subscription = stream.listen([this](const T& value) { values.push_back(value); },
                                     [this](std::exception_ptr error) { errors.push_back(error); },
                                     [this] { done = true; });
    }
};

}  // namespace kestrix::test
