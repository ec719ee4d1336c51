#pragma once

#include <QList>
#include <cstdint>
#include <memory>

#include "kestrix_core.h"
#include "native/native_receiver.h"
#include "native/stream_bridge.h"

namespace kestrix {

// One item of a downloaded mission: a copy of the record until the mission item value and its
// reader are written.
using MissionItemValue = KestrixMissionItem;
inline MissionItemValue readMissionItem(const KestrixMissionItem& record) { return record; }

// The outcome of one mission download: the core's status and the items in the order of the
// array.
struct MissionDownloadResult {
    std::uint64_t requestId = 0;
    std::int32_t status = 0;
    QList<MissionItemValue> items;
};

// Mission download results. Needs no feature; started by the main data source.
class MissionBridge final : public StreamBridge<MissionDownloadResult> {
public:
    using StreamBridge::StreamBridge;
    ~MissionBridge() override;

protected:
    void registerCallback() override;
    void unregisterCallback() override;

private:
    void onDownload(int generation, std::uint64_t requestId, KestrixVehicleId vehicle, std::int32_t status,
                    KestrixMissionItem* items, std::uint32_t count);

    std::shared_ptr<MissionDownloadReceiver> _receiver;
};

}  // namespace kestrix
