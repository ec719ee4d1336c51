#pragma once

#include <memory>

#include "callbacks.h"
#include "delivery_queue.h"
#include "event_sink.h"
#include "records.h"

namespace vantrel {

class CoreInstance;
// The handle of a core instance (defined with it).
KestrixHandle* handleOf(CoreInstance& core);

// The core's events as records for the installed callbacks, delivered through the queue.
// Nothing is allocated for a callback that is not installed.
class CallbackEvents final : public EventSink {
public:
    CallbackEvents(Callbacks& callbacks, CoreInstance& core, DeliveryQueue& queue)
        : _callbacks(callbacks), _core(core), _queue(queue) {}

    void linkStatus(const KestrixLinkStatus& status) override { deliver(_callbacks.link, status); }
    void telemetry(const KestrixVehicleState& state) override { deliver(_callbacks.telemetry, state); }
    void rcChannels(const KestrixRcChannels& channels) override { deliver(_callbacks.rcChannels, channels); }
    void flightMode(const KestrixFlightModeInfo& info) override { deliver(_callbacks.flightMode, info); }
    void commandAck(const KestrixCommandAck& ack) override { deliver(_callbacks.commandAck, ack); }

private:
    struct Release {
        void operator()(void* record) const noexcept { releaseRecord(record); }
    };

    template <typename Fn, typename Record>
    void deliver(CallbackSlot<Fn>& slot, const Record& value) {
        if (!slot.installed()) {
            return;
        }
        std::unique_ptr<Record, Release> record(newRecord<Record>());
        *record = value;
        // A record still queued when the core stops is released with the queue.
        _queue.push([&slot, &core = _core, record = std::move(record)]() mutable {
            deliverRecord(slot, handleOf(core), record.release());
        });
    }

    Callbacks& _callbacks;
    CoreInstance& _core;
    DeliveryQueue& _queue;
};

}  // namespace vantrel
