#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_bridge.h"

namespace kestrix {

struct FlightModeInfoRecords {
    using Record = KestrixFlightModeInfo;
    // The stream carries a copy of the record until its value type and reader are written.
    using Value = KestrixFlightModeInfo;
    static constexpr CallbackId id = CallbackId::flightMode;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixFlightModeSetCallback;
    static constexpr std::optional<AbiFeature> gate = AbiFeature::flightModeEvents;
    static Value read(const Record& record) { return record; }
};

// Flight-mode changes of the vehicles.
class FlightModeBridge final : public RecordBridge<FlightModeInfoRecords> {
public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
