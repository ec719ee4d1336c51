#pragma once

// A maintenance repository that records the radio calibration flags it is told and answers at
// once, display settings that hold the defaults, and the radio parameters of a PX4 vehicle.

#include <vector>

#include "parameters/parameter_values.h"
#include "parameters/vehicle_maintenance_repository.h"
#include "vehicle_setup/radio/radio_display_settings.h"

namespace kestrix::test {

class QuietMaintenance final : public VehicleMaintenanceRepository {
  public:
    QCoro::Task<Result<void>> reboot(VehicleTarget) override { co_return Result<void>{}; }
    QCoro::Task<Result<void>> resetParametersToDefaults(VehicleTarget) override { co_return Result<void>{}; }
    QCoro::Task<Result<void>> setRcCalibrating(VehicleTarget, bool on) override {
        flags.push_back(on);
        co_return Result<void>{};
    }
    std::vector<bool> flags;
};

class NoSettings final : public RadioDisplaySettingsRepository {
  public:
    QCoro::Task<Result<RadioDisplaySettings>> load() override { co_return RadioDisplaySettings{}; }
    QCoro::Task<Result<void>> save(RadioDisplaySettings) override { co_return Result<void>{}; }
};

// PX4 with channels 1 to 5 at the factory ranges, reversed flags off, and the sticks on 1 to 4.
inline ParameterValues px4Radio() {
    ParameterValues values;
    for (int n = 1; n <= 5; ++n) {
        values.set(QStringLiteral("RC%1_MIN").arg(n), 1000);
        values.set(QStringLiteral("RC%1_MAX").arg(n), 2000);
        values.set(QStringLiteral("RC%1_TRIM").arg(n), 1500);
        values.set(QStringLiteral("RC%1_REV").arg(n), 1);
    }
    values.set("RC_MAP_ROLL", 1);
    values.set("RC_MAP_PITCH", 2);
    values.set("RC_MAP_THROTTLE", 3);
    values.set("RC_MAP_YAW", 4);
    return values;
}

}  // namespace kestrix::test
