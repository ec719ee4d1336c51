#pragma once

// A maintenance repository that records the radio calibration flags it is told and answers at
// once, and display settings that hold the defaults.

#include <vector>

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

}  // namespace kestrix::test
