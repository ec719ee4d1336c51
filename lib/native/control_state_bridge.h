#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_bridge.h"

namespace kestrix {

struct ControlStateRecords {
    using Record = KestrixControlState;
    // The stream carries a copy of the record until its value type and reader are written.
    using Value = KestrixControlState;
    static constexpr CallbackId id = CallbackId::controlState;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixControlStateSetCallback;
    static constexpr std::optional<AbiFeature> gate = AbiFeature::controlState;
    static Value read(const Record& record) { return record; }
};

// Controller state and set-point samples for tuning.
class ControlStateBridge final : public RecordBridge<ControlStateRecords> {
public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
