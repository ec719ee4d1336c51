#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace kestrix {

// What a worker hands back: its value, or the text of what it threw.
template <typename T>
struct WorkerOutcome {
    std::optional<T> value;
    std::string error;
};

// Runs `work` on a short-lived worker of the global pool and awaits it on the event loop. What
// `work` throws comes back as std::runtime_error with the same text. `work` must touch no
// shared state.
template <typename T>
QCoro::Task<T> awaitWorker(QFuture<WorkerOutcome<T>> future) {
    WorkerOutcome<T> outcome = co_await future;
    if (!outcome.value) throw std::runtime_error(outcome.error);
    co_return std::move(*outcome.value);
}

template <typename F>
auto onWorker(F work) {
    using T = std::invoke_result_t<F>;
    return awaitWorker<T>(QtConcurrent::run([work = std::move(work)]() -> WorkerOutcome<T> {
        try {
            return {work(), {}};
        } catch (const std::exception& error) {
            return {std::nullopt, error.what()};
        } catch (...) {
            return {std::nullopt, "unknown error"};
        }
    }));
}

}  // namespace kestrix
