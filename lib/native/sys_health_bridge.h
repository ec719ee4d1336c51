/*
 * Describes the health report callback to RecordBridge, which turns each record into a SysHealth
 * event.
 */
#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_bridge.h"
#include "native/sys_health.h"

namespace kestrix {

struct SysHealthRecords {
    using Record = KestrixSysHealth;
    using Value = SysHealth;
    // The receiver is attached under this id and the installed callback is instantiated with it,
    // so it must name the same event as setCallback.
    static constexpr CallbackId id = CallbackId::sysHealth;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixSysHealthSetCallback;
    static constexpr std::optional<AbiFeature> gate = AbiFeature::sysHealth;
    static Value read(const Record& record) { return SysHealth::fromNative(record); }
};

// Sensor present, enabled and health masks.
class SysHealthBridge final : public RecordBridge<SysHealthRecords> {
  public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
