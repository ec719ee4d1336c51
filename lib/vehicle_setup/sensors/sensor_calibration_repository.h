#pragma once

#include <cstdint>
#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "core/stream.h"
#include "native/calibration_progress.h"
#include "parameters/vehicle_target.h"

namespace kestrix {

// The autopilot's onboard sensor calibrations and the sensor factory reset of one vehicle.
// Nothing is thrown: every error comes back as a failure.
class SensorCalibrationRepository {
  public:
    virtual ~SensorCalibrationRepository() = default;

    // The target's calibration progress, in arrival order.
    virtual Result<Stream<CalibrationProgress>> watch(const VehicleTarget& target) = 0;
    // The request id the updates of this calibration carry.
    virtual Result<std::uint64_t> start(const VehicleTarget& target, CalibrationType type) = 0;
    virtual Result<void> proceed(const VehicleTarget& target) = 0;
    virtual Result<void> cancel(const VehicleTarget& target) = 0;
    virtual QCoro::Task<Result<void>> factoryReset(VehicleTarget target) = 0;
    // The target's status texts, whatever runs; a failure where none can be had.
    virtual Result<Stream<CalibrationMessage>> watchVehicleTexts(const VehicleTarget&) {
        return fail(Failure::unsupported(QStringLiteral("no status texts here")));
    }
};

}  // namespace kestrix
