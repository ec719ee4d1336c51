#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_bridge.h"

namespace kestrix {

struct LinkStatusRecords {
    using Record = KestrixLinkStatus;
    // The stream carries a copy of the record until its value type and reader are written.
    using Value = KestrixLinkStatus;
    static constexpr CallbackId id = CallbackId::link;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixLinkSetEventCallback;
    static constexpr std::optional<AbiFeature> gate = std::nullopt;
    static Value read(const Record& record) { return record; }
};

// Link status events of every open link.
class LinkBridge final : public RecordBridge<LinkStatusRecords> {
public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
