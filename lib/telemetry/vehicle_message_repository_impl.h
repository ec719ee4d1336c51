#pragma once

#include <functional>
#include <memory>

#include "core/clock.h"
#include "native/status_text_data_source.h"
#include "telemetry/vehicle_message_repository.h"

namespace kestrix {

class VehicleMessageRepositoryImpl final : public VehicleMessageRepository {
  public:
    // Looks the data source up when watching starts; the lookup may throw.
    using DataSourceLookup = std::function<std::shared_ptr<StatusTextDataSource>()>;

    explicit VehicleMessageRepositoryImpl(DataSourceLookup dataSource, Clock& clock = systemClock());

    // Texts empty after trimming are dropped without taking a number; every other text gets
    // the next number (from 0, shared by all subscriptions), the clock's local time and the
    // level of its severity.
    Result<Stream<VehicleMessage>> watch() override;

  private:
    DataSourceLookup _dataSource;
    Clock& _clock;
    std::shared_ptr<int> _nextId = std::make_shared<int>(0);
};

}  // namespace kestrix
