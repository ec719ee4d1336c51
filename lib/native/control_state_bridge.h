#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/control_state.h"
#include "native/record_bridge.h"

namespace kestrix {

struct ControlStateRecords {
    using Record = KestrixControlState;
    using Value = ControlState;
    static constexpr CallbackId id = CallbackId::controlState;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixControlStateSetCallback;
    static constexpr std::optional<AbiFeature> gate = AbiFeature::controlState;
    static Value read(const Record& record) { return ControlState::fromNative(record); }
};

// Controller state and set-point samples for tuning.
class ControlStateBridge final : public RecordBridge<ControlStateRecords> {
  public:
    using RecordBridge::RecordBridge;

    // Asks the core to have the vehicle stream that telemetry set. Needs controlState
    // (KestrixUnsupportedException, nothing sent).
    void requestStream(const VehicleId& vehicle, ControlStream stream);
};

}  // namespace kestrix
