#include "native/ftp_bridge.h"

#include "native/remove_callbacks.h"

namespace kestrix {

FtpEventValue readFtpEvent(const KestrixFtpEvent& record) {
    FtpEventValue value;
    value.head = record;
    value.data = QByteArray(reinterpret_cast<const char*>(KESTRIX_FTP_EVENT_DATA(&record)),
                            static_cast<qsizetype>(record.data_size));
    return value;
}

FtpBridge::FtpBridge(std::shared_ptr<const CoreContext> context)
    : StreamBridge(std::move(context)),
      _ftpLine(&KestrixCoreBindings::kestrixFtpSetCallback),
      _metadataLine(&KestrixCoreBindings::kestrixComponentMetadataSetCallback) {}

FtpBridge::~FtpBridge() {
    try {
        stop();
    } catch (...) {
    }
}

void FtpBridge::registerCallback() {
    const int generation = this->generation();
    context().require(AbiFeature::fileTransfer);
    _ftpLine.open(this, generation, &FtpBridge::onEvent);
    _metadataLine.open(this, generation, &FtpBridge::onMetadata);
    try {
        _ftpLine.install(context());
        _metadataLine.install(context());
    } catch (...) {
        try {
            unregisterCallback();
        } catch (...) {
        }
        throw;
    }
}

void FtpBridge::unregisterCallback() {
    removeCallbacks(
        context(), [this](auto receiver) { releaseAfterDrain(std::move(receiver)); }, _ftpLine, _metadataLine);
}

void FtpBridge::closeStreams() {
    StreamBridge::closeStreams();
    _componentMetadata.close();
}

void FtpBridge::onEvent(int generation, KestrixFtpEvent* record) {
    // A file may be large: a stale event is released unread.
    if (record != nullptr && !accepts(generation)) {
        releaseRecord(record);
        return;
    }
    deliver(eventsController(), generation, record, readFtpEvent);
}

void FtpBridge::onMetadata(int generation, KestrixComponentMetadata* record) {
    deliver(_componentMetadata, generation, record, readComponentMetadata);
}

}  // namespace kestrix
