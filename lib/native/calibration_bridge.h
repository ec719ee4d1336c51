#pragma once

#include <optional>

#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/record_bridge.h"

namespace kestrix {

struct CalibrationEventRecords {
    using Record = KestrixCalibrationEvent;
    // The stream carries a copy of the record until its value type and reader are written.
    using Value = KestrixCalibrationEvent;
    static constexpr CallbackId id = CallbackId::calibration;
    static constexpr auto setCallback = &KestrixCoreBindings::kestrixCalibrationSetCallback;
    static constexpr std::optional<AbiFeature> gate = AbiFeature::calibration;
    static Value read(const Record& record) { return record; }
};

// Sensor calibration progress.
class CalibrationBridge final : public RecordBridge<CalibrationEventRecords> {
public:
    using RecordBridge::RecordBridge;
};

}  // namespace kestrix
