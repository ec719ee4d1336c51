/*
 * Carries missions to and from the core in two ways. Uploads and clears turn their input into C
 * records and run the core's blocking call through runOutside, so a failed transfer comes back
 * inside the CoreCallOutcome and not as an exception. A download only sends a request; its items
 * come later through the registered callback, and onDownload turns them into an event and then
 * releases the core's array. The generation taken at registration travels with each callback and
 * is handed to emitValue and emitError.
 */
#include "native/mission_bridge.h"

#include <QPointer>

#include "native/argument_error.h"
#include "native/mission_item_record.h"

namespace kestrix {

// Stops here and not in the base destructor, where virtual calls would no longer reach this
// class's unregisterCallback. Exceptions are swallowed because one leaving a destructor would end
// the process.
MissionBridge::~MissionBridge() {
    try {
        stop();
    } catch (...) {
    }
}

QFuture<CoreCallOutcome> MissionBridge::upload(const VehicleId& vehicle, const std::vector<MissionItem>& items,
                                               std::uint64_t requestId) {
    // An empty list would otherwise reach startUpload as the null array with count 0 that clear()
    // sends, and would wipe the vehicle's mission.
    if (items.empty()) {
        throw ArgumentError(QStringLiteral("items"), QStringLiteral("must not be empty"));
    }
    std::vector<KestrixMissionItem> records(items.size());  // zero-filled
    for (std::size_t i = 0; i < items.size(); ++i) {
        writeMissionItem(items[i], records[i]);
    }
    return startUpload(vehicle, std::move(records), requestId);
}

QFuture<CoreCallOutcome> MissionBridge::clear(const VehicleId& vehicle, std::uint64_t requestId) {
    return startUpload(vehicle, {}, requestId);
}

QFuture<CoreCallOutcome> MissionBridge::startUpload(const VehicleId& vehicle,
                                                    std::vector<KestrixMissionItem> records,
                                                    std::uint64_t requestId) {
    // Refused once the session's close has begun.
    (void)requestContext();
    KestrixVehicleId vehicleRecord{};
    vehicle.writeTo(vehicleRecord);
    // The worker owns copies of both records for the length of the call; the context keeps the
    // facade alive, and the bridge's close keeps the core alive until the call has returned.
    std::function<CoreCallOutcome()> call = [context = sharedContext(), vehicleRecord,
                                             records = std::move(records), requestId]() {
        CoreCallOutcome outcome;
        try {
            // data() of an empty vector need not be null, so the null that stands for a clear is
            // passed explicitly.
            outcome.status = context->bindings().kestrixMissionUpload(
                context->handle(), &vehicleRecord, records.empty() ? nullptr : records.data(),
                static_cast<std::uint32_t>(records.size()), requestId);
            if (outcome.status != 0) {
                outcome.message = context->lastErrorMessage();
            }
        } catch (...) {
            // Callers must look at `error` as well as `status`: after an exception from the call
            // itself, status still has its initial value.
            outcome.error = std::current_exception();
        }
        return outcome;
    };
    return runOutside(std::move(call));
}

void MissionBridge::download(const VehicleId& vehicle, std::uint64_t requestId) {
    const CoreContext& context = requestContext();
    KestrixVehicleId vehicleRecord{};
    vehicle.writeTo(vehicleRecord);
    context.check(context.bindings().kestrixMissionDownload(context.handle(), &vehicleRecord, requestId));
}

void MissionBridge::registerCallback() {
    const int generation = this->generation();
    // A queued call can run after the bridge is gone, so the handler holds the bridge weakly. It
    // holds the context strongly, because the items must still be released in that case.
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
    // Attach before the core learns of the callback; a call arriving in between would find no
    // receiver and leave its items unreleased.
    _receiver->attach(context().handle(), CallbackId::missionDownload);
    try {
        context().check(
            context().bindings().kestrixMissionSetDownloadCallback(context().handle(), &missionDownloadCallback, nullptr));
    } catch (...) {
        // The receiver table shares ownership, so without close() it would keep a receiver whose
        // callback was never installed.
        _receiver->close();
        _receiver.reset();
        throw;
    }
}

void MissionBridge::unregisterCallback() {
    // The core's callback is cleared while the receiver is still attached, so a call made just
    // before still finds it.
    context().bindings().kestrixMissionSetDownloadCallback(context().handle(), nullptr, nullptr);
    releaseAfterDrain(std::move(_receiver));
    _receiver.reset();
}

void MissionBridge::onDownload(int generation, std::uint64_t requestId, KestrixVehicleId, std::int32_t status,
                               KestrixMissionItem* items, std::uint32_t count) {
    try {
        // A null array or a count of 0 still produces a result with its status and no items, so
        // the requester also hears of a failed download.
        MissionDownloadResult result{requestId, status, {}};
        if (items != nullptr && count > 0) {
            result.items.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                result.items.push_back(missionItemFromNative(items[i]));
            }
        }
        emitValue(generation, result);
    } catch (...) {
        // Nothing may escape from here, or the release below would be skipped and the core's array
        // leaked.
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
