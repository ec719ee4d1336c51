#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <type_traits>

#include "blocking_calls.h"
#include "callback_events.h"
#include "callbacks.h"
#include "core_settings.h"
#include "delivery_queue.h"
#include "endpoint.h"
#include "io_thread.h"
#include "kestrix_core.h"
#include "last_error.h"

namespace vantrel {

// One core instance: what a KestrixHandle points to. Owns the I/O thread, the installed
// callbacks, the last-error texts and the MAVLink endpoint, which lives on the I/O thread.
class CoreInstance {
public:
    explicit CoreInstance(CoreSettings settings);
    virtual ~CoreInstance();
    CoreInstance(const CoreInstance&) = delete;
    CoreInstance& operator=(const CoreInstance&) = delete;

    const CoreSettings& settings() const { return _settings; }
    Callbacks& callbacks() { return _callbacks; }
    LastError& lastError() { return _lastError; }
    IoThread& io() { return _io; }
    BlockingCalls& blockingCalls() { return _blocking; }

    // The handle the application knows this instance by (callbacks pass it back).
    KestrixHandle* handle();

    // Runs work(Endpoint&) on the I/O thread and returns its result (or throws what it threw).
    // The calling thread waits only for this piece of work; on the I/O thread itself (a call
    // from a callback) it runs at once.
    template <typename Work>
    auto onIo(Work&& work) -> std::invoke_result_t<Work&, Endpoint&> {
        using Result = std::invoke_result_t<Work&, Endpoint&>;
        if (_io.isCurrentThread()) {
            return work(*_endpoint);
        }
        std::packaged_task<Result()> task([&] { return work(*_endpoint); });
        auto result = task.get_future();
        _io.post([&task] { task(); });
        return result.get();
    }

    // Closes everything and joins the I/O thread: no callback runs after this returns. Calls
    // waiting for a vehicle end first (status 8).
    void shutdown();

private:
    CoreSettings _settings;
    Callbacks _callbacks;
    LastError _lastError;
    BlockingCalls _blocking;
    IoThread _io;
    DeliveryQueue _deliveries;
    CallbackEvents _events;
    std::unique_ptr<Endpoint> _endpoint;
};

}  // namespace vantrel

// The opaque handle of the C interface is the core instance itself.
struct KestrixHandle final : vantrel::CoreInstance {
    using vantrel::CoreInstance::CoreInstance;
};
