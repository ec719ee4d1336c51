#include "native/mission_bridge.h"

#include <QPointer>

namespace kestrix {

MissionBridge::~MissionBridge() {
    try {
        stop();
    } catch (...) {
    }
}

void MissionBridge::registerCallback() {
    const int generation = this->generation();
    _receiver = MissionDownloadReceiver::create(
        [bridge = QPointer<MissionBridge>(this), context = sharedContext(), generation](
            std::uint64_t requestId, KestrixVehicleId vehicle, std::int32_t status, KestrixMissionItem* items,
            std::uint32_t count) {
            if (bridge) {
                bridge->onDownload(generation, requestId, vehicle, status, items, count);
            } else if (items != nullptr) {
                releaseRecordWith(*context, items);
            }
        });
    _receiver->attach(context().handle(), CallbackId::missionDownload);
    try {
        context().check(
            context().bindings().kestrixMissionSetDownloadCallback(context().handle(), &missionDownloadCallback, nullptr));
    } catch (...) {
        _receiver->close();
        _receiver.reset();
        throw;
    }
}

void MissionBridge::unregisterCallback() {
    context().bindings().kestrixMissionSetDownloadCallback(context().handle(), nullptr, nullptr);
    releaseAfterDrain(std::move(_receiver));
    _receiver.reset();
}

void MissionBridge::onDownload(int generation, std::uint64_t requestId, KestrixVehicleId, std::int32_t status,
                               KestrixMissionItem* items, std::uint32_t count) {
    try {
        MissionDownloadResult result{requestId, status, {}};
        if (items != nullptr && count > 0) {
            result.items.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                result.items.append(readMissionItem(items[i]));
            }
        }
        emitValue(generation, result);
    } catch (...) {
        try {
            emitError(generation, std::current_exception());
        } catch (...) {
            qCWarning(lcNativeBridge) << "a mission download error could not be delivered";
        }
    }
    // One release for the whole array, also for an empty one.
    if (items != nullptr) {
        releaseRecord(items);
    }
}

}  // namespace kestrix
