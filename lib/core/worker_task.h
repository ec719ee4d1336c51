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

// Starts `work` on a short-lived worker of the global pool; what it throws comes back as its
// text. `work` must touch no shared state. A plain function, so the work never lives in a
// coroutine frame: start it in one statement, await it in the next.
template <typename F>
auto startOnWorker(F work) {
    using T = std::invoke_result_t<F>;
    return QtConcurrent::run([work = std::move(work)]() -> WorkerOutcome<T> {
        try {
            return {work(), {}};
        } catch (const std::exception& error) {
            return {std::nullopt, error.what()};
        } catch (...) {
            return {std::nullopt, "unknown error"};
        }
    });
}

// The worker's value on the event loop; its failure as std::runtime_error with the same text.
template <typename T>
QCoro::Task<T> awaitWorker(QFuture<WorkerOutcome<T>> future) {
    WorkerOutcome<T> outcome = co_await future;
    if (!outcome.value) throw std::runtime_error(outcome.error);
    co_return std::move(*outcome.value);
}

}  // namespace kestrix
