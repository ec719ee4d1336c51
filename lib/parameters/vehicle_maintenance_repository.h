#pragma once

#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "parameters/vehicle_target.h"

namespace kestrix {

// Maintenance commands that wait for the vehicle's acknowledgement. No exception leaves it.
class VehicleMaintenanceRepository {
  public:
    virtual ~VehicleMaintenanceRepository() = default;

    virtual QCoro::Task<Result<void>> reboot(VehicleTarget target) = 0;
    virtual QCoro::Task<Result<void>> resetParametersToDefaults(VehicleTarget target) = 0;
    // Raises (on) or lowers ArduPilot's RC-calibration flag; for any other autopilot it
    // succeeds at once and sends nothing.
    virtual QCoro::Task<Result<void>> setRcCalibrating(VehicleTarget target, bool on) = 0;
};

}  // namespace kestrix
