#include "records.h"

#include <cstdlib>

#ifdef VANTREL_TESTING
#include <atomic>
#endif

namespace vantrel {

#ifdef VANTREL_TESTING
namespace {
std::atomic<long> allocated{0};
std::atomic<long> released{0};
}  // namespace

long recordsAllocated() { return allocated.load(); }
long recordsReleased() { return released.load(); }
#endif

void* allocateRecord(std::size_t size) {
    void* record = std::calloc(1, size == 0 ? 1 : size);
    if (record == nullptr) {
        throw std::bad_alloc();
    }
#ifdef VANTREL_TESTING
    allocated.fetch_add(1);
#endif
    return record;
}

void releaseRecord(void* record) noexcept {
#ifdef VANTREL_TESTING
    if (record != nullptr) {
        released.fetch_add(1);
    }
#endif
    std::free(record);
}

KestrixFtpEvent* newFtpEvent(std::size_t dataSize) {
    auto* event = static_cast<KestrixFtpEvent*>(allocateRecord(sizeof(KestrixFtpEvent) + dataSize));
    event->data_size = static_cast<std::uint32_t>(dataSize);
    return event;
}

void deliverMissionDownload(CallbackSlot<KestrixMissionDownloadCallback>& slot, KestrixHandle* handle,
                            std::uint64_t requestId, KestrixVehicleId vehicle, std::int32_t status,
                            KestrixMissionItem* items, std::uint32_t count) {
    if (!slot.invoke(handle, requestId, vehicle, status, items, count)) {
        releaseRecord(items);
    }
}

}  // namespace vantrel
