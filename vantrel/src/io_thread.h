#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <thread>

namespace vantrel {

// The core's own I/O thread: one asio io_context run on one std::thread. Sockets, serial
// ports, timers and protocol engines live on it; callbacks are made from it.
class IoThread {
public:
    IoThread();
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    asio::io_context& context() { return _context; }

    // Runs `work` on the I/O thread, later.
    void post(std::function<void()> work);

    // CPU time the thread has used so far.
    std::chrono::nanoseconds cpuTime() const;

    bool isCurrentThread() const { return std::this_thread::get_id() == _thread.get_id(); }

    // Stops the loop and joins the thread; pending work is dropped. Idempotent; never call it
    // from the I/O thread itself.
    void stop();

private:
    asio::io_context _context;
    asio::executor_work_guard<asio::io_context::executor_type> _work;
    std::thread _thread;
};

}  // namespace vantrel
