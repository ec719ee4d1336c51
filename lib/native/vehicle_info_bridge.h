#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_bridge.h"
#include "native/vehicle_id.h"
#include "native/vehicle_info.h"

namespace kestrix {

struct VehicleInfoRecords {
    using Record = KestrixVehicleInfo;
    using Value = VehicleInfo;
    static constexpr CallbackId id = CallbackId::vehicleInfo;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixVehicleInfoSetCallback;
    static constexpr std::optional<AbiFeature> gate = AbiFeature::parameters;
    static Value read(const Record& record) { return VehicleInfo::fromNative(record); }
};

// Vehicle identity updates, and the identity the core holds now. Both requests need the
// parameters feature (KestrixUnsupportedException, nothing sent) and throw for a non-zero
// status.
class VehicleInfoBridge final : public RecordBridge<VehicleInfoRecords> {
  public:
    using RecordBridge::RecordBridge;

    // Asks the vehicle for its version information; the answer arrives on events().
    void request(const VehicleId& vehicle);
    // What the core knows now, at once; without a version while it has none.
    VehicleInfo get(const VehicleId& vehicle);
};

}  // namespace kestrix
