#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_bridge.h"

namespace kestrix {

struct VehicleInfoRecords {
    using Record = KestrixVehicleInfo;
    // The stream carries a copy of the record until its value type and reader are written.
    using Value = KestrixVehicleInfo;
    static constexpr CallbackId id = CallbackId::vehicleInfo;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixVehicleInfoSetCallback;
    static constexpr std::optional<AbiFeature> gate = AbiFeature::parameters;
    static Value read(const Record& record) { return record; }
};

// Vehicle identity updates.
class VehicleInfoBridge final : public RecordBridge<VehicleInfoRecords> {
public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
