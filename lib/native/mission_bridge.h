#pragma once

#include <QFuture>
#include <cstdint>
#include <memory>
#include <vector>

#include "kestrix_core.h"
#include "mission/mission_item.h"
#include "native/core_call_outcome.h"
#include "native/native_receiver.h"
#include "native/stream_bridge.h"
#include "native/vehicle_id.h"

namespace kestrix {

// The outcome of one mission download: the core's status and the items in the order of the
// array (none when the core gave none).
struct MissionDownloadResult {
    std::uint64_t requestId = 0;
    std::int32_t status = 0;
    std::vector<MissionItem> items;

    bool operator==(const MissionDownloadResult&) const = default;
};

// Mission transfers. Downloads answer on events() under their request id; the bridge is
// started by the main data source and needs no feature.
//
// The core's upload (and clear) returns only when the transfer has ended, so those calls run
// on a worker thread, the core's error text is read there right after them, and the outcome
// comes back as a future; the bridge's close waits for them. Everything else runs on the event
// loop.
class MissionBridge final : public StreamBridge<MissionDownloadResult> {
public:
    using StreamBridge::StreamBridge;
    ~MissionBridge() override;

    // Sends the items (ArgumentError "items" / "must not be empty" for none, before anything
    // else). Refused at once once the session's close has begun.
    QFuture<CoreCallOutcome> upload(const VehicleId& vehicle, const std::vector<MissionItem>& items,
                                    std::uint64_t requestId);
    // Empties the vehicle's mission: an upload of no items (null array, count 0).
    QFuture<CoreCallOutcome> clear(const VehicleId& vehicle, std::uint64_t requestId);
    // Asks for the vehicle's mission; the result arrives on events() under `requestId`. Throws
    // for a non-zero status.
    void download(const VehicleId& vehicle, std::uint64_t requestId);

protected:
    void registerCallback() override;
    void unregisterCallback() override;

private:
    QFuture<CoreCallOutcome> startUpload(const VehicleId& vehicle, std::vector<KestrixMissionItem> records,
                                         std::uint64_t requestId);
    void onDownload(int generation, std::uint64_t requestId, KestrixVehicleId vehicle, std::int32_t status,
                    KestrixMissionItem* items, std::uint32_t count);

    std::shared_ptr<MissionDownloadReceiver> _receiver;
};

}  // namespace kestrix
