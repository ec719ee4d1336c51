#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_bridge.h"

namespace kestrix {

struct StatusTextRecords {
    using Record = KestrixStatusText;
    // The stream carries a copy of the record until its value type and reader are written.
    using Value = KestrixStatusText;
    static constexpr CallbackId id = CallbackId::statusText;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixStatusTextSetCallback;
    static constexpr std::optional<AbiFeature> gate = AbiFeature::calibration;
    static Value read(const Record& record) { return record; }
};

// Vehicle status texts.
class StatusTextBridge final : public RecordBridge<StatusTextRecords> {
public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
