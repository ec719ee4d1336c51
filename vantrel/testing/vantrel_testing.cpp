/*
 * Lets tests reach into a running core to shorten its timeouts, read its counters, run work on its
 * I/O thread and produce callback deliveries. Hooks that need the endpoint go through onIo.
 * fireOnce makes a single delivery, and Firehose repeats it from the I/O loop and from extra
 * threads until a shared flag is cleared. The handle is borrowed throughout, so a Firehose must be
 * stopped before the core is destroyed.
 */
#include "vantrel_testing.h"

#include <asio/steady_timer.hpp>
#include <future>

#include "core_instance.h"
#include "records.h"

namespace vantrel::testing {

long recordsAllocated() { return vantrel::recordsAllocated(); }
long recordsReleased() { return vantrel::recordsReleased(); }

// The lambda may capture by reference because this frame stays blocked until set_value. Calling it
// on the I/O thread would wait forever for work that needs that same thread, and work has to
// return normally, as the signal comes after it.
void runOnIoThread(KestrixHandle* handle, std::function<void()> work) {
    std::promise<void> done;
    handle->io().post([&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

void setHeartbeatWindow(KestrixHandle* handle, std::chrono::milliseconds window) {
    handle->onIo([&](Endpoint& endpoint) { endpoint.setHeartbeatWindow(window); });
}

void setVehicleTimeout(KestrixHandle* handle, std::chrono::milliseconds timeout) {
    handle->onIo([&](Endpoint& endpoint) { endpoint.setVehicleTimeout(timeout); });
}

void setMissionDownloadTimeout(KestrixHandle* handle, std::chrono::milliseconds timeout) {
    handle->onIo([&](Endpoint& endpoint) { endpoint.services().setMissionDownloadTimeout(timeout); });
}

void setMissionTimeouts(KestrixHandle* handle, std::chrono::milliseconds item, std::chrono::milliseconds other) {
    handle->onIo([&](Endpoint& endpoint) { endpoint.services().setMissionTimeouts(item, other); });
}

std::chrono::nanoseconds ioThreadCpuTime(KestrixHandle* handle) { return handle->io().cpuTime(); }

std::uint64_t framesReceived(KestrixHandle* handle, std::uint8_t link) {
    return handle->onIo([&](Endpoint& endpoint) { return endpoint.framesReceived(link); });
}

// Builds a fresh record on each call and hands it over to the delivery function, so it must not be
// touched afterwards. Firehose calls this from several threads at once.
void fireOnce(KestrixHandle* handle, Feed feed, std::uint8_t producer, std::uint64_t sequence) {
    Callbacks& callbacks = handle->callbacks();
    // The producer number becomes the vehicle's system, so a receiver can follow each producer's
    // rising sequence separately.
    const KestrixVehicleId vehicle{1, producer, 1, 0};
    switch (feed) {
        case Feed::telemetry: {
            auto* state = newRecord<KestrixVehicleState>();
            state->vehicle = vehicle;
            state->time_us = static_cast<std::int64_t>(sequence);
            deliverRecord(callbacks.telemetry, handle, state);
            break;
        }
        case Feed::controlState: {
            auto* state = newRecord<KestrixControlState>();
            state->vehicle = vehicle;
            state->valid_mask = KESTRIX_CONTROL_ATTITUDE;
            state->updated = KESTRIX_CONTROL_ATTITUDE;
            state->time_us = static_cast<std::int64_t>(sequence);
            deliverRecord(callbacks.controlState, handle, state);
            break;
        }
        case Feed::missionDownload: {
            // Cycles through 0 to 3 items: sequence 7 gives three, numbered 0 to 2, while sequence
            // 8 gives an empty mission that is still delivered.
            const auto count = static_cast<std::uint32_t>(sequence % 4);
            auto* items = static_cast<KestrixMissionItem*>(allocateRecord(sizeof(KestrixMissionItem) * count));
            for (std::uint32_t i = 0; i < count; ++i) {
                items[i].seq = i;
            }
            deliverMissionDownload(callbacks.missionDownload, handle, sequence, vehicle, KESTRIX_OK, items, count);
            break;
        }
        case Feed::ftp: {
            // Sizes run from 0 to 63: sequence 130 gives two bytes, 0 and 1, and sequence 64 gives
            // none. Each byte equals its index, so a receiver can check the content.
            const std::size_t size = sequence % 64;
            auto* event = newFtpEvent(size);
            event->request_id = sequence;
            event->vehicle = vehicle;
            event->kind = KESTRIX_FTP_DONE;
            event->bytes_done = event->bytes_total = static_cast<std::uint32_t>(size);
            for (std::size_t i = 0; i < size; ++i) {
                KESTRIX_FTP_EVENT_DATA(event)[i] = static_cast<std::uint8_t>(i);
            }
            deliverRecord(callbacks.ftp, handle, event);
            break;
        }
    }
}

// Held jointly by the Firehose, its threads and the pending I/O step, so it lasts until the last
// of them lets go. The first three fields are set before any producer starts and only read
// afterwards; the atomics are what changes while they run.
struct Firehose::Shared {
    KestrixHandle* handle;
    Feed feed;
    std::chrono::microseconds pause{0};
    std::atomic<bool> running{true};
    std::atomic<std::uint64_t> fired{0};
};

namespace {
// One delivery per turn of the I/O loop, so the loop's other work still runs in between.
void ioStep(std::shared_ptr<Firehose::Shared> shared, std::uint64_t sequence);
}  // namespace

Firehose::Firehose(KestrixHandle* handle, Feed feed, int extraThreads, std::chrono::microseconds pause)
    : _shared(std::make_shared<Shared>()) {
    _shared->handle = handle;
    _shared->feed = feed;
    _shared->pause = pause;
    handle->io().post([shared = _shared] { ioStep(shared, 1); });
    // Numbering starts at 1 because 0 is the I/O thread's. The number is narrowed to eight bits,
    // so extraThreads must not exceed 255: 256 would wrap to 0 and mix with the I/O producer.
    for (int i = 1; i <= extraThreads; ++i) {
        _threads.emplace_back([shared = _shared, producer = static_cast<std::uint8_t>(i)] {
            for (std::uint64_t sequence = 1; shared->running.load(); ++sequence) {
                fireOnce(shared->handle, shared->feed, producer, sequence);
                shared->fired.fetch_add(1);
                if (shared->pause.count() > 0) {
                    std::this_thread::sleep_for(shared->pause);
                }
            }
        });
    }
}

namespace {
void ioStep(std::shared_ptr<Firehose::Shared> shared, std::uint64_t sequence) {
    if (!shared->running.load()) {
        return;
    }
    fireOnce(shared->handle, shared->feed, 0, sequence);
    shared->fired.fetch_add(1);
    if (shared->pause.count() > 0) {
        // A timer keeps the I/O loop free for its other work meanwhile.
        auto timer = std::make_shared<asio::steady_timer>(shared->handle->io().context(), shared->pause);
        // The handler holds its own timer, since destroying the timer would cancel the wait. An
        // error ends the chain without another step.
        timer->async_wait([shared, sequence, timer](const asio::error_code& error) {
            if (!error) {
                ioStep(shared, sequence + 1);
            }
        });
        return;
    }
    // Posted rather than called, as direct recursion would deepen the stack and never return to
    // the loop.
    shared->handle->io().post([shared, sequence] { ioStep(shared, sequence + 1); });
}
}  // namespace

Firehose::~Firehose() { stop(); }

// Waits for the extra threads, each of which may first finish a delivery and its pause. The I/O
// producer is not waited for: a step already past its check can still deliver once after this
// returns. Repeated calls are harmless, but a callback running on one of these threads must not
// call it, as the thread would join itself.
void Firehose::stop() {
    _shared->running.store(false);
    for (auto& thread : _threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

// Counted after each delivery returns, so one still inside its callback is not included.
std::uint64_t Firehose::fired() const { return _shared->fired.load(); }

}  // namespace vantrel::testing
