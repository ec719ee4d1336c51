#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_bridge.h"

namespace kestrix {

struct SysHealthRecords {
    using Record = KestrixSysHealth;
    // The stream carries a copy of the record until its value type and reader are written.
    using Value = KestrixSysHealth;
    static constexpr CallbackId id = CallbackId::sysHealth;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixSysHealthSetCallback;
    static constexpr std::optional<AbiFeature> gate = AbiFeature::sysHealth;
    static Value read(const Record& record) { return record; }
};

// Sensor present, enabled and health masks.
class SysHealthBridge final : public RecordBridge<SysHealthRecords> {
public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
