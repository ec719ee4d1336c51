#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/flight_mode.h"
#include "native/record_bridge.h"

namespace kestrix {

struct FlightModeInfoRecords {
    using Record = KestrixFlightModeInfo;
    using Value = FlightModeInfo;
    static constexpr CallbackId id = CallbackId::flightMode;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixFlightModeSetCallback;
    static constexpr std::optional<AbiFeature> gate = AbiFeature::flightModeEvents;
    static Value read(const Record& record) { return FlightModeInfo::fromNative(record); }
};

// Flight-mode changes of the vehicles.
class FlightModeBridge final : public RecordBridge<FlightModeInfoRecords> {
  public:
    using RecordBridge::RecordBridge;

    // Both need flightModeCatalog. setMode sends only the option's custom mode.
    void setMode(const VehicleId& vehicle, const FlightModeOption& option);
    // The vehicle's selectable modes in the core's order.
    QList<FlightModeOption> listModes(const VehicleId& vehicle);
};

}  // namespace kestrix
