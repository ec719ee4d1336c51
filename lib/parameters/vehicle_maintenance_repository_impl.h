#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/clock.h"
#include "parameters/maintenance_command.h"
#include "parameters/vehicle_maintenance_data_source.h"
#include "parameters/vehicle_maintenance_repository.h"

namespace kestrix {

// Each command: its own acknowledgement, matched by request id, within the acknowledgement
// wait. A refusal is a CommandRejected failure ("reboot denied", reason "denied"), silence a
// Timeout failure ("no answer to reboot"). Nothing is retried.
class VehicleMaintenanceRepositoryImpl final : public VehicleMaintenanceRepository {
  public:
    // Fetches the data source anew for every command.
    using DataSourceProvider = std::function<std::shared_ptr<VehicleMaintenanceDataSource>()>;

    VehicleMaintenanceRepositoryImpl(DataSourceProvider provider, Clock::Duration ackWait,
                                     Clock& clock = systemClock());

    QCoro::Task<Result<void>> reboot(VehicleTarget target) override;
    QCoro::Task<Result<void>> resetParametersToDefaults(VehicleTarget target) override;
    QCoro::Task<Result<void>> setRcCalibrating(VehicleTarget target, bool on) override;

  private:
    QCoro::Task<Result<void>> send(VehicleTarget target, MaintenanceCommand command);

    DataSourceProvider _provider;
    Clock::Duration _ackWait;
    Clock& _clock;
};

}  // namespace kestrix
