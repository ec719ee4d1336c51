/*
 * Runs one asio context on a thread of its own, started in the constructor and joined in stop(). A
 * work guard keeps the loop alive while nothing is queued; post() only queues work and never runs
 * it inside the call.
 */
#include "io_thread.h"

#include <pthread.h>
#include <time.h>

#include <asio/post.hpp>
#include <exception>
#include <string>

#include "log.h"

namespace vantrel {

IoThread::IoThread() : _context(1), _work(asio::make_work_guard(_context)) {
    _thread = std::thread([this] {
        // A fault in one handler must not end the thread: the core would fall silent.
        for (;;) {
            try {
                // A normal return means the context was stopped, which ends the thread. After an
                // exception run() can be entered again without a restart.
                _context.run();
                return;
            } catch (const std::exception& e) {
                logError(std::string("I/O handler failed: ") + e.what());
            } catch (...) {
                logError("I/O handler failed");
            }
        }
    });
}

IoThread::~IoThread() { stop(); }

std::chrono::nanoseconds IoThread::cpuTime() const {
    clockid_t clock{};
    timespec time{};
    // native_handle() is not a const member, hence the cast. If either clock call fails the result
    // is 0.
    if (pthread_getcpuclockid(const_cast<std::thread&>(_thread).native_handle(), &clock) != 0 ||
        clock_gettime(clock, &time) != 0) {
        return std::chrono::nanoseconds(0);
    }
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

void IoThread::post(std::function<void()> work) { asio::post(_context, std::move(work)); }

void IoThread::stop() {
    if (!_thread.joinable()) {
        return;
    }
    // stop() makes run() return without waiting for queued handlers; the join has to come after it
    // or it would wait forever.
    _work.reset();
    _context.stop();
    _thread.join();
}

}  // namespace vantrel
