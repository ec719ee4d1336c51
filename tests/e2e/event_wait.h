#pragma once

#include <QCoroTask>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace kestrix::e2e {

// Runs the event loop until `done` holds or `limit` passes; true when it held.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// What a task ended with. QCoro::waitFor never returns when the awaited task throws, so the
// tests wait for settle(task) instead.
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

// "KestrixBusyException(status: 5, message: ...)" for a binding error, what() otherwise.
QString describe(const std::exception_ptr& error);

}  // namespace kestrix::e2e
