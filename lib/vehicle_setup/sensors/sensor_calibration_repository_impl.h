#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/clock.h"
#include "native/sensor_calibration_data_source.h"
#include "native/status_text_data_source.h"
#include "vehicle_setup/sensors/sensor_calibration_repository.h"

namespace kestrix {

// Over the native calibration data source, fetched anew for every operation. The factory reset
// waits for its own final acknowledgement, matched by request id, within the given wait.
class SensorCalibrationRepositoryImpl final : public SensorCalibrationRepository {
  public:
    using DataSourceProvider = std::function<std::shared_ptr<SensorCalibrationDataSource>()>;
    using TextSourceProvider = std::function<std::shared_ptr<StatusTextDataSource>()>;

    SensorCalibrationRepositoryImpl(DataSourceProvider provider, Clock::Duration resetWait,
                                    Clock& clock = systemClock(), TextSourceProvider texts = {});

    Result<Stream<CalibrationProgress>> watch(const VehicleTarget& target) override;
    Result<std::uint64_t> start(const VehicleTarget& target, CalibrationType type) override;
    Result<void> proceed(const VehicleTarget& target) override;
    Result<void> cancel(const VehicleTarget& target) override;
    QCoro::Task<Result<void>> factoryReset(VehicleTarget target) override;
    Result<Stream<CalibrationMessage>> watchVehicleTexts(const VehicleTarget& target) override;

  private:
    DataSourceProvider _provider;
    TextSourceProvider _texts;
    Clock::Duration _resetWait;
    Clock& _clock;
};

}  // namespace kestrix
