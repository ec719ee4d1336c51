#pragma once

#include <memory>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/component_metadata.h"
#include "native/ftp_event.h"
#include "native/record_callback_line.h"
#include "native/stream_bridge.h"
#include "native/vehicle_id.h"

namespace kestrix {

// FTP progress and end events (events) and component-metadata answers (componentMetadata): two
// callbacks installed and removed together, FTP first.
class FtpBridge final : public StreamBridge<FtpEvent> {
  public:
    explicit FtpBridge(std::shared_ptr<const CoreContext> context);
    ~FtpBridge() override;

    Stream<ComponentMetadata> componentMetadata() const { return _componentMetadata.stream(); }

    // Every request needs the file-transfer feature (KestrixUnsupportedException, nothing
    // sent) and throws for a non-zero status.
    // Starts a download after validating the request; its events arrive on events().
    void download(const VehicleId& vehicle, const FtpDownloadRequest& request);
    void cancel(std::uint64_t requestId);
    // The answer arrives on componentMetadata().
    void requestComponentMetadata(const VehicleId& vehicle);

  protected:
    void registerCallback() override;
    void unregisterCallback() override;
    void closeStreams() override;

  private:
    void onEvent(int generation, KestrixFtpEvent* record);
    void onMetadata(int generation, KestrixComponentMetadata* record);

    RecordCallbackLine<CallbackId::ftp, KestrixFtpEvent> _ftpLine;
    RecordCallbackLine<CallbackId::componentMetadata, KestrixComponentMetadata> _metadataLine;
    StreamController<ComponentMetadata> _componentMetadata{StreamOptions{.broadcast = true, .sync = true}};
};

}  // namespace kestrix
