#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_bridge.h"

namespace kestrix {

struct AutopilotEventRecords {
    using Record = KestrixEvent;
    // The stream carries a copy of the record until its value type and reader are written.
    using Value = KestrixEvent;
    static constexpr CallbackId id = CallbackId::event;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixEventSetCallback;
    static constexpr std::optional<AbiFeature> gate = AbiFeature::events;
    static Value read(const Record& record) { return record; }
};

// Autopilot events.
class EventBridge final : public RecordBridge<AutopilotEventRecords> {
public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
