#include "transfer_recorder.h"

#include <cstring>

namespace vantrel::test {

TransferRecorder::TransferRecorder(KestrixHandle* handle) : _handle(handle) {
    kestrix_mission_set_download_callback(_handle, onDownload, this);
    kestrix_param_set_value_callback(_handle, onValue, this);
    kestrix_param_set_list_callback(_handle, onList, this);
    kestrix_param_set_write_callback(_handle, onWrite, this);
    kestrix_vehicle_info_set_callback(_handle, onInfo, this);
}

TransferRecorder::~TransferRecorder() {
    kestrix_mission_set_download_callback(_handle, nullptr, nullptr);
    kestrix_param_set_value_callback(_handle, nullptr, nullptr);
    kestrix_param_set_list_callback(_handle, nullptr, nullptr);
    kestrix_param_set_write_callback(_handle, nullptr, nullptr);
    kestrix_vehicle_info_set_callback(_handle, nullptr, nullptr);
}

void TransferRecorder::onDownload(KestrixHandle*, std::uint64_t requestId, KestrixVehicleId vehicle,
                                  std::int32_t status, KestrixMissionItem* items, std::uint32_t count,
                                  void* user) {
    auto* self = static_cast<TransferRecorder*>(user);
    MissionDownloadResult result{requestId, vehicle, status, items != nullptr, {}};
    if (items != nullptr) {
        result.items.assign(items, items + count);
    }
    kestrix_free_buffer(items);
    self->_deliveries.add(&TransferDeliveries::downloads, std::move(result));
}

void TransferRecorder::onValue(KestrixHandle*, KestrixParamValue* record, void* user) {
    static_cast<TransferRecorder*>(user)->_deliveries.keep(&TransferDeliveries::values, record);
}
void TransferRecorder::onList(KestrixHandle*, KestrixParamListResult* record, void* user) {
    static_cast<TransferRecorder*>(user)->_deliveries.keep(&TransferDeliveries::lists, record);
}
void TransferRecorder::onWrite(KestrixHandle*, KestrixParamWriteResult* record, void* user) {
    static_cast<TransferRecorder*>(user)->_deliveries.keep(&TransferDeliveries::writes, record);
}
void TransferRecorder::onInfo(KestrixHandle*, KestrixVehicleInfo* record, void* user) {
    static_cast<TransferRecorder*>(user)->_deliveries.keep(&TransferDeliveries::infos, record);
}

bool TransferRecorder::waitFor(const std::function<bool(const TransferDeliveries&)>& done,
                               std::chrono::milliseconds timeout) {
    return _deliveries.waitFor(done, timeout);
}

TransferDeliveries TransferRecorder::snapshot() const { return _deliveries.snapshot(); }

std::optional<MissionDownloadResult> TransferRecorder::download(std::uint64_t requestId,
                                                                std::chrono::milliseconds timeout) {
    return _deliveries.first(
        &TransferDeliveries::downloads,
        [&](const MissionDownloadResult& r) { return r.requestId == requestId; }, timeout);
}

std::optional<KestrixParamListResult> TransferRecorder::listResult(std::uint8_t system,
                                                                   std::chrono::milliseconds timeout) {
    return _deliveries.first(
        &TransferDeliveries::lists,
        [&](const KestrixParamListResult& r) { return r.vehicle.system == system; }, timeout);
}

std::optional<KestrixParamWriteResult> TransferRecorder::writeResult(std::uint8_t system, const char* name,
                                                                     std::chrono::milliseconds timeout) {
    return _deliveries.first(
        &TransferDeliveries::writes,
        [&](const KestrixParamWriteResult& r) {
            return r.vehicle.system == system && std::strcmp(r.name, name) == 0;
        },
        timeout);
}

}  // namespace vantrel::test
