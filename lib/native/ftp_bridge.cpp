/*
 * Runs file downloads and component-metadata requests against the core and publishes the answers
 * on two streams. Requests go out synchronously and only their status is checked; results come
 * back later through two callback lines. Both lines are opened with the generation current at
 * registration, which lets onEvent and onMetadata tell records of an earlier registration from
 * current ones.
 */
#include "native/ftp_bridge.h"

#include "native/remove_callbacks.h"

namespace kestrix {

FtpBridge::FtpBridge(std::shared_ptr<const CoreContext> context)
    : StreamBridge(std::move(context)),
      _ftpLine(&KestrixCoreBindings::kestrixFtpSetCallback),
      _metadataLine(&KestrixCoreBindings::kestrixComponentMetadataSetCallback) {}

FtpBridge::~FtpBridge() {
    // Stopping has to happen here, while the lines and the metadata stream still exist and the
    // virtual calls still reach this class. Exceptions are swallowed because one leaving a
    // destructor would terminate the program.
    try {
        stop();
    } catch (...) {
    }
}

void FtpBridge::registerCallback() {
    const int generation = this->generation();
    context().require(AbiFeature::fileTransfer);
    // Both lines are opened before either is installed, so a callback that fires during
    // installation finds its receiver in place.
    _ftpLine.open(this, generation, &FtpBridge::onEvent);
    _metadataLine.open(this, generation, &FtpBridge::onMetadata);
    try {
        _ftpLine.install(context());
        _metadataLine.install(context());
    } catch (...) {
        // The first line may already be installed when the second fails, so both are removed. An
        // error from that removal is dropped, and the rethrow below reports the original one.
        try {
            unregisterCallback();
        } catch (...) {
        }
        throw;
    }
}

void FtpBridge::unregisterCallback() {
    removeCallbacks(
        context(), [this](auto receiver) { releaseAfterDrain(std::move(receiver)); }, _ftpLine,
        _metadataLine);
}

void FtpBridge::closeStreams() {
    StreamBridge::closeStreams();
    _componentMetadata.close();
}

void FtpBridge::download(const VehicleId& vehicle, const FtpDownloadRequest& request) {
    context().require(AbiFeature::fileTransfer);
    request.validate();
    const CoreContext& context = requestContext();
    KestrixVehicleId vehicleRecord{};
    vehicle.writeTo(vehicleRecord);
    // The named array keeps the bytes alive during the call. Validation has already limited the
    // path to ASCII, so the conversion loses nothing.
    const QByteArray path = request.path.toLatin1();  // printable ASCII, NUL-terminated
    context.check(context.bindings().kestrixFtpDownload(context.handle(), &vehicleRecord, request.requestId,
                                                        path.constData()));
}

void FtpBridge::cancel(std::uint64_t requestId) {
    context().require(AbiFeature::fileTransfer);
    const CoreContext& context = requestContext();
    context.check(context.bindings().kestrixFtpCancel(context.handle(), requestId));
}

void FtpBridge::requestComponentMetadata(const VehicleId& vehicle) {
    context().require(AbiFeature::fileTransfer);
    const CoreContext& context = requestContext();
    KestrixVehicleId vehicleRecord{};
    vehicle.writeTo(vehicleRecord);
    context.check(context.bindings().kestrixComponentMetadataRequest(context.handle(), &vehicleRecord));
}

void FtpBridge::onEvent(int generation, KestrixFtpEvent* record) {
    // A file may be large: a stale event is released unread.
    if (record != nullptr && !accepts(generation)) {
        releaseRecord(record);
        return;
    }
    // A null record gets here whatever its generation, since the check above only releases real
    // ones.
    deliver(eventsController(), generation, record, &FtpEvent::fromNative);
}

void FtpBridge::onMetadata(int generation, KestrixComponentMetadata* record) {
    deliver(_componentMetadata, generation, record, &ComponentMetadata::fromNative);
}

}  // namespace kestrix
