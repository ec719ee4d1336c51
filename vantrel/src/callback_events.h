/*
 * Turns the core's events into heap records and pushes a closure for each onto the delivery queue,
 * which later hands the record to the installed callback. Events of fixed size share one template
 * path, while FTP events and mission downloads build their records by hand because the amount of
 * data varies. A record is owned by a unique_ptr, first here and then inside the queued closure,
 * until the delivery releases it to the delivery function. The closures refer to the slots and the
 * core, so both must outlive whatever the queue still holds.
 */
#pragma once

#include <algorithm>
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
    void paramValue(const KestrixParamValue& value) override { deliver(_callbacks.paramValue, value); }
    void paramList(const KestrixParamListResult& result) override { deliver(_callbacks.paramList, result); }
    void paramWrite(const KestrixParamWriteResult& result) override { deliver(_callbacks.paramWrite, result); }
    void vehicleInfo(const KestrixVehicleInfo& info) override { deliver(_callbacks.vehicleInfo, info); }
    void statusText(const KestrixStatusText& text) override { deliver(_callbacks.statusText, text); }
    void calibration(const KestrixCalibrationEvent& event) override { deliver(_callbacks.calibration, event); }
    void sysHealth(const KestrixSysHealth& health) override { deliver(_callbacks.sysHealth, health); }
    void event(const KestrixEvent& event) override { deliver(_callbacks.event, event); }
    void componentMetadata(const KestrixComponentMetadata& metadata) override {
        deliver(_callbacks.componentMetadata, metadata);
    }

    // The file follows the head in the same record. When there is no memory for it, the end
    // event says so instead (status 9).
    void ftpEvent(const KestrixFtpEvent& head, std::span<const std::uint8_t> data) override {
        if (!_callbacks.ftp.installed()) {
            return;
        }
        std::unique_ptr<KestrixFtpEvent, Release> record;
        try {
            record.reset(newFtpEvent(data.size()));
            *record = head;
            // Set after the head is copied, because that assignment overwrites the whole fixed
            // part of the record: a head with data_size 0 and 5 bytes of data must end up with 5.
            record->data_size = static_cast<std::uint32_t>(data.size());
            std::copy(data.begin(), data.end(), KESTRIX_FTP_EVENT_DATA(record.get()));
        } catch (const std::bad_alloc&) {
            // A record without data needs less memory, so it can succeed where the first
            // allocation failed. If it throws as well, nothing here catches it.
            record.reset(newFtpEvent(0));
            *record = head;
            record->status = KESTRIX_ERR_NO_MEMORY;
            record->data_size = 0;
        }
        queue(_callbacks.ftp, std::move(record));
    }
    void controlState(const KestrixControlState& state) override { deliver(_callbacks.controlState, state); }

    // A success carries an array even for no items; a failure carries none.
    void missionDownload(std::uint64_t requestId, const KestrixVehicleId& vehicle, std::int32_t status,
                         std::span<const KestrixMissionItem> items) override {
        if (!_callbacks.missionDownload.installed()) {
            return;
        }
        std::unique_ptr<KestrixMissionItem, Release> array;
        if (status == KESTRIX_OK) {
            array.reset(static_cast<KestrixMissionItem*>(allocateRecord(items.size_bytes())));
            std::copy(items.begin(), items.end(), array.get());
        }
        const auto count = static_cast<std::uint32_t>(items.size());
        // The vehicle is captured by value because the caller's reference may be gone when the
        // closure runs. The lambda is mutable since release() changes the captured pointer.
        _queue.push([&slot = _callbacks.missionDownload, &core = _core, requestId, vehicle, status, count,
                     array = std::move(array)]() mutable {
            KestrixMissionItem* released = array.release();
            // The count follows the array, not the span: a failure that came with 3 items is
            // delivered as a null array and 0.
            deliverMissionDownload(slot, handleOf(core), requestId, vehicle, status, released, released ? count : 0);
        });
    }

private:
    // Records are freed through releaseRecord, not delete, to match the functions that allocate
    // them.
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
        queue(slot, std::move(record));
    }

    // The installed check ran when the record was made. The slot can be emptied before the closure
    // runs, so that check saves work but does not promise a call.
    template <typename Fn, typename Record>
    void queue(CallbackSlot<Fn>& slot, std::unique_ptr<Record, Release> record) {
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
