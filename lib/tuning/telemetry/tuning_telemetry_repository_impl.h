#pragma once

#include <functional>
#include <memory>

#include "native/tuning_telemetry_data_source.h"
#include "tuning/telemetry/tuning_telemetry_repository.h"

namespace kestrix {

// Filters the data source's shared streams down to one vehicle (link id and system id) and
// turns errors into Failures. Holds no state of its own.
class TuningTelemetryRepositoryImpl final : public TuningTelemetryRepository {
  public:
    // Asked for the data source at every call.
    using DataSourceProvider = std::function<std::shared_ptr<TuningTelemetryDataSource>()>;

    explicit TuningTelemetryRepositoryImpl(DataSourceProvider provider);

    Result<Stream<ControllerState>> watch(const VehicleTarget& target) override;
    Result<void> selectStream(const VehicleTarget& target, ControllerStream stream) override;
    Result<void> requestAutotune(const VehicleTarget& target) override;
    Result<Stream<AutotuneReply>> watchAutotune(const VehicleTarget& target) override;

  private:
    DataSourceProvider _provider;
};

}  // namespace kestrix
