/*
 * Collects deliveries and runs them in order from a posted flush, with at most one flush waiting
 * per burst.
 */
#include "delivery_queue.h"

#include <asio/post.hpp>

namespace vantrel {

void DeliveryQueue::push(Delivery delivery) {
    _queue.push_back(std::move(delivery));
    if (!_flushPosted) {
        _flushPosted = true;
        asio::post(_io, [this] { flush(); });
    }
}

void DeliveryQueue::flush() {
    _flushPosted = false;
    std::vector<Delivery> batch;
    while (!_queue.empty()) {
        // Swapping lets a delivery push more without disturbing the loop over this batch; the
        // outer loop runs those next.
        batch.swap(_queue);
        for (Delivery& delivery : batch) {
            delivery();
        }
        batch.clear();
    }
}

}  // namespace vantrel
