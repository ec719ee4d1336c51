#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <exception>
#include <functional>

namespace kestrix::test {

// Runs the event loop until `done` holds or two seconds pass; true when it held.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 2000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Lets everything already queued on the event loop run.
inline void drainEvents() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
}

// Waits for a future and returns its error, if any.
inline std::exception_ptr await(QFuture<void> future) {
    if (!runUntil([&] { return future.isFinished(); })) {
        throw std::runtime_error("future did not finish");
    }
    try {
        future.waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

}  // namespace kestrix::test
