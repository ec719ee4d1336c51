#pragma once

#include <cstdint>

#include "core/stream.h"
#include "native/calibration_models.h"
#include "native/calibration_progress.h"

namespace kestrix {

// Sensor calibrations and the sensor factory reset of the vehicles. Every call goes to
// component 0 of (linkId, systemId) and throws the binding's errors. Event loop only.
class SensorCalibrationDataSource {
  public:
    virtual ~SensorCalibrationDataSource() = default;

    // Starts a calibration under a new request id and returns it: its events carry it.
    virtual std::uint64_t start(int linkId, int systemId, CalibrationType type) = 0;
    // The operator has placed the vehicle on the side asked for.
    virtual void proceed(int linkId, int systemId) = 0;
    virtual void cancel(int linkId, int systemId) = 0;
    // Every vehicle's calibration progress; events of kinds or states not known are left out.
    virtual Stream<CalibrationProgressModel> updates() = 0;

    // Sends the sensor factory reset under a new request id and returns it.
    virtual std::uint64_t sendFactoryReset(int linkId, int systemId) = 0;
    virtual Stream<FactoryResetAckModel> factoryResetAcks() = 0;
};

}  // namespace kestrix
