#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/calibration_event.h"
#include "native/record_bridge.h"
#include "native/vehicle_id.h"

namespace kestrix {

struct CalibrationEventRecords {
    using Record = KestrixCalibrationEvent;
    using Value = CalibrationEvent;
    static constexpr CallbackId id = CallbackId::calibration;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixCalibrationSetCallback;
    static constexpr std::optional<AbiFeature> gate = AbiFeature::calibration;
    static Value read(const Record& record) { return CalibrationEvent::fromNative(record); }
};

// Sensor calibrations: started, stepped and cancelled here, their progress on events(). Each
// operation needs the calibration feature.
class CalibrationBridge final : public RecordBridge<CalibrationEventRecords> {
  public:
    using RecordBridge::RecordBridge;

    void startCalibration(const VehicleId& vehicle, const CalibrationRequest& request);
    // The operator has placed the vehicle on the side asked for.
    void proceed(const VehicleId& vehicle);
    void cancel(const VehicleId& vehicle);
};

}  // namespace kestrix
