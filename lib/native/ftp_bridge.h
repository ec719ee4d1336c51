#pragma once

#include <QByteArray>
#include <memory>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_callback_line.h"
#include "native/stream_bridge.h"

namespace kestrix {

// The streams carry copies of the records until the FTP and metadata values and their readers
// are written. An FTP event keeps the file data that follows the record's head.
struct FtpEventValue {
    KestrixFtpEvent head{};
    QByteArray data;
};
using ComponentMetadataValue = KestrixComponentMetadata;
FtpEventValue readFtpEvent(const KestrixFtpEvent& record);
inline ComponentMetadataValue readComponentMetadata(const KestrixComponentMetadata& record) { return record; }

// FTP progress and end events (events) and component-metadata answers (componentMetadata): two
// callbacks installed and removed together, FTP first.
class FtpBridge final : public StreamBridge<FtpEventValue> {
public:
    explicit FtpBridge(std::shared_ptr<const CoreContext> context);
    ~FtpBridge() override;

    Stream<ComponentMetadataValue> componentMetadata() const { return _componentMetadata.stream(); }

protected:
    void registerCallback() override;
    void unregisterCallback() override;
    void closeStreams() override;

private:
    void onEvent(int generation, KestrixFtpEvent* record);
    void onMetadata(int generation, KestrixComponentMetadata* record);

    RecordCallbackLine<CallbackId::ftp, KestrixFtpEvent> _ftpLine;
    RecordCallbackLine<CallbackId::componentMetadata, KestrixComponentMetadata> _metadataLine;
    StreamController<ComponentMetadataValue> _componentMetadata{StreamOptions{.broadcast = true, .sync = true}};
};

}  // namespace kestrix
