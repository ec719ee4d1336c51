#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/clock.h"
#include "parameters/vehicle_parameter_data_source.h"
#include "parameters/vehicle_parameter_repository.h"

namespace kestrix {

class VehicleParameterRepositoryImpl final : public VehicleParameterRepository {
  public:
    // Fetches the data source (from the registry, which switches the core's parameters
    // feature on and may fail).
    using DataSourceProvider = std::function<std::shared_ptr<VehicleParameterDataSource>()>;

    // How long a write waits for its result.
    static constexpr std::chrono::milliseconds kWriteWait{15000};
    // How long an identity without version waits for the vehicle's answer.
    static constexpr std::chrono::milliseconds kIdentityWait{3000};

    VehicleParameterRepositoryImpl(DataSourceProvider provider, Clock::Duration snapshotInterval,
                                   Clock::Duration idleLimit, Clock& clock = systemClock());

    Result<Stream<ParameterSet>> syncParameters(int linkId, int systemId) override;
    QCoro::Task<Result<double>> writeParameter(QString name, int linkId, int systemId, ParameterType type,
                                               double value) override;
    QCoro::Task<Result<VehicleIdentity>> getIdentity(int linkId, int systemId) override;

  private:
    // The data source, fetched once it can be; nothing is kept after a failed fetch, so the
    // next operation tries again.
    Result<std::shared_ptr<VehicleParameterDataSource>> dataSource();

    DataSourceProvider _provider;
    std::shared_ptr<VehicleParameterDataSource> _dataSource;
    Clock::Duration _snapshotInterval;
    Clock::Duration _idleLimit;
    Clock& _clock;
};

}  // namespace kestrix
