#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/link_config.h"
#include "native/link_status.h"
#include "native/record_bridge.h"

namespace kestrix {

struct LinkStatusRecords {
    using Record = KestrixLinkStatus;
    using Value = LinkStatus;
    static constexpr CallbackId id = CallbackId::link;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixLinkSetEventCallback;
    static constexpr std::optional<AbiFeature> gate = std::nullopt;
    static Value read(const Record& record) { return LinkStatus::fromNative(record); }
};

// Link status events of every open link.
class LinkBridge final : public RecordBridge<LinkStatusRecords> {
  public:
    using RecordBridge::RecordBridge;

    // Opens the link and returns the core's link id. Throws the configuration's
    // KestrixInvalidArgumentException before calling the core, or the exception of the core's
    // status.
    int connect(const LinkConfig& config);
    void disconnect(int linkId);
};

}  // namespace kestrix
