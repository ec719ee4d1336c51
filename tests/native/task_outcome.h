#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>

namespace kestrix::test {

// What a task ended with. QCoro::waitFor never returns when the awaited task throws, so tests
// wait for settle(task) instead.
template <typename T>
struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};
template <>
struct TaskOutcome<void> {
    bool finished = false;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<TaskOutcome<T>> settle(QCoro::Task<T> task) {
    TaskOutcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome.finished = true;
        } else {
            outcome.value = co_await task;
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

template <typename T>
TaskOutcome<T> outcomeOf(QCoro::Task<T> task) {
    return QCoro::waitFor(settle(std::move(task)));
}

}  // namespace kestrix::test
