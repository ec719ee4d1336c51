/*
 * Ties the generic record bridge to the core's telemetry callback: the traits struct names the
 * record, the callback and the conversion, and the bridge class adds only the inherited
 * constructors.
 */
#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_bridge.h"
#include "native/vehicle_state.h"

namespace kestrix {

struct VehicleStateRecords {
    using Record = KestrixVehicleState;
    using Value = VehicleState;
    static constexpr CallbackId id = CallbackId::telemetry;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixTelemetrySetCallback;
    // Telemetry names no feature, unlike the vehicle-info records, which name parameters.
    static constexpr std::optional<AbiFeature> gate = std::nullopt;
    static Value read(const Record& record) { return VehicleState::fromNative(record); }
};

// One vehicle state per telemetry update.
class TelemetryBridge final : public RecordBridge<VehicleStateRecords> {
  public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
