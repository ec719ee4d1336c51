/*
 * Describes the status text callback to RecordBridge, which installs it, reads each record into a
 * StatusText and emits that on its event stream.
 */
#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_bridge.h"
#include "native/status_text.h"

namespace kestrix {

struct StatusTextRecords {
    using Record = KestrixStatusText;
    using Value = StatusText;
    static constexpr CallbackId id = CallbackId::statusText;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixStatusTextSetCallback;
    // Status texts depend on the calibration feature; when it is refused, start throws before a
    // receiver is opened.
    static constexpr std::optional<AbiFeature> gate = AbiFeature::calibration;
    static Value read(const Record& record) { return StatusText::fromNative(record); }
};

// Vehicle status texts.
class StatusTextBridge final : public RecordBridge<StatusTextRecords> {
  public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
