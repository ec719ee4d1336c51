#pragma once

// The deliveries of mission downloads, parameters and vehicle identities of one core instance,
// copied into lists a test can wait on.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "delivery_lists.h"
#include "kestrix_core.h"

namespace vantrel::test {

struct MissionDownloadResult {
    std::uint64_t requestId = 0;
    KestrixVehicleId vehicle{};
    std::int32_t status = 0;
    bool array = false;  // the items pointer was not null
    std::vector<KestrixMissionItem> items;
};

struct TransferDeliveries {
    std::vector<MissionDownloadResult> downloads;
    std::vector<KestrixParamValue> values;
    std::vector<KestrixParamListResult> lists;
    std::vector<KestrixParamWriteResult> writes;
    std::vector<KestrixVehicleInfo> infos;
};

class TransferRecorder {
  public:
    // Installs the five callbacks on `handle`; removes them when destroyed.
    explicit TransferRecorder(KestrixHandle* handle);
    ~TransferRecorder();
    TransferRecorder(const TransferRecorder&) = delete;
    TransferRecorder& operator=(const TransferRecorder&) = delete;

    // Waits until `done` holds for what was delivered so far; false on time-out.
    bool waitFor(const std::function<bool(const TransferDeliveries&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5));
    TransferDeliveries snapshot() const;

    std::optional<MissionDownloadResult> download(
        std::uint64_t requestId, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    std::optional<KestrixParamListResult> listResult(
        std::uint8_t system, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    std::optional<KestrixParamWriteResult> writeResult(
        std::uint8_t system, const char* name, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  private:
    static void onDownload(KestrixHandle*, std::uint64_t requestId, KestrixVehicleId vehicle,
                           std::int32_t status, KestrixMissionItem* items, std::uint32_t count, void* user);
    static void onValue(KestrixHandle*, KestrixParamValue* record, void* user);
    static void onList(KestrixHandle*, KestrixParamListResult* record, void* user);
    static void onWrite(KestrixHandle*, KestrixParamWriteResult* record, void* user);
    static void onInfo(KestrixHandle*, KestrixVehicleInfo* record, void* user);

    KestrixHandle* _handle;
    DeliveryLists<TransferDeliveries> _deliveries;
};

}  // namespace vantrel::test
