#pragma once

// Runs coroutines of the code under test on the test's event loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kestrix::test {

template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::shared_ptr<Outcome<bool>> out) {
    try {
        co_await std::move(task);
        out->value = true;
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// Turns the event loop until `done` holds or five seconds pass; true when it held.
inline bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Turns the event loop for a while, for checks that nothing happens.
inline void pumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task) {
    auto out = std::make_shared<Outcome<T>>();
    capture(std::move(task), out);
    return out;
}

inline std::shared_ptr<Outcome<bool>> start(QCoro::Task<void> task) {
    auto out = std::make_shared<Outcome<bool>>();
    captureVoid(std::move(task), out);
    return out;
}

// Runs the task to its end; its exception, if any, is rethrown.
template <typename T>
auto finish(QCoro::Task<T> task) {
    auto out = start(std::move(task));
    if (!pumpUntil([&] { return out->done; })) throw std::runtime_error("task did not finish");
    if (out->error) std::rethrow_exception(out->error);
    return *out->value;
}

}  // namespace kestrix::test
