/*
 * Tells the RecordBridge template how autopilot events are received: the callback id, the setter
 * that installs the callback, the feature that gates it and the conversion of each core record to
 * an AutopilotEvent.
 */
#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/autopilot_event.h"
#include "native/record_bridge.h"

namespace kestrix {

struct AutopilotEventRecords {
    using Record = KestrixEvent;
    using Value = AutopilotEvent;
    static constexpr CallbackId id = CallbackId::event;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixEventSetCallback;
    static constexpr std::optional<AbiFeature> gate = AbiFeature::events;
    static Value read(const Record& record) { return AutopilotEvent::fromNative(record); }
};

// Autopilot events.
class EventBridge final : public RecordBridge<AutopilotEventRecords> {
  public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
