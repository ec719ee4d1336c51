#pragma once

#include <functional>
#include <memory>

#include "native/actuator_test_data_source.h"
#include "vehicle_setup/actuators/actuator_test_repository.h"

namespace kestrix {

// Over the native actuator-test data source; errors become Failures. Holds no state.
class ActuatorTestRepositoryImpl final : public ActuatorTestRepository {
  public:
    // Asked for the data source at every call.
    using DataSourceProvider = std::function<std::shared_ptr<ActuatorTestDataSource>()>;

    explicit ActuatorTestRepositoryImpl(DataSourceProvider provider) : _provider(std::move(provider)) {}

    Result<void> send(const VehicleTarget& target, const ActuatorTestCommand& command) override;
    Result<Stream<ActuatorTestReply>> watchReplies(const VehicleTarget& target) override;

  private:
    DataSourceProvider _provider;
};

}  // namespace kestrix
