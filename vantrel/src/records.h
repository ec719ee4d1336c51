#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "callback_slot.h"
#include "kestrix_core.h"

namespace vantrel {

// Callback records come from malloc so the application may hand them back to
// kestrix_free_buffer on any thread. Zero-filled; throws std::bad_alloc when memory is short.
void* allocateRecord(std::size_t size);
void releaseRecord(void* record) noexcept;

template <typename Record>
Record* newRecord() {
    return static_cast<Record*>(allocateRecord(sizeof(Record)));
}

// An FTP event head with `dataSize` bytes of file behind it, in one allocation.
KestrixFtpEvent* newFtpEvent(std::size_t dataSize);

// Hands `record` to the installed callback, which then owns it; with none installed the core
// releases it itself.
template <typename Fn, typename Record>
void deliverRecord(CallbackSlot<Fn>& slot, KestrixHandle* handle, Record* record) {
    if (!slot.invoke(handle, record)) {
        releaseRecord(record);
    }
}

// A mission download result; `items` (possibly null) belongs to the callback once delivered.
void deliverMissionDownload(CallbackSlot<KestrixMissionDownloadCallback>& slot, KestrixHandle* handle,
                            std::uint64_t requestId, KestrixVehicleId vehicle, std::int32_t status,
                            KestrixMissionItem* items, std::uint32_t count);

#ifdef VANTREL_TESTING
// Counters of the test build: records handed out and released.
long recordsAllocated();
long recordsReleased();
#endif

}  // namespace vantrel
