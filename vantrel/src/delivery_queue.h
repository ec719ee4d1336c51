#pragma once

#include <functional>
#include <vector>

#include <asio/io_context.hpp>

namespace vantrel {

// Deliveries to the application's callbacks, made on the I/O thread after the work that
// produced them has finished: a callback that calls back into the core never finds an engine
// half way through an update. Deliveries keep the order in which they were queued.
class DeliveryQueue {
public:
    using Delivery = std::move_only_function<void()>;

    explicit DeliveryQueue(asio::io_context& io) : _io(io) {}

    // On the I/O thread.
    void push(Delivery delivery);
    // Runs what is queued, including what those deliveries queue themselves.
    void flush();

private:
    asio::io_context& _io;
    std::vector<Delivery> _queue;
    bool _flushPosted = false;
};

}  // namespace vantrel
