#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "core/clock.h"
#include "native/mavlink_data_source.h"
#include "telemetry/telemetry_repository.h"

namespace kestrix {

class TelemetryRepositoryImpl final : public TelemetryRepository {
  public:
    using LogFunction = std::function<void(const QString&)>;
    static constexpr int kTelemetryQueueCapacity = 32;

    // The log function takes the queue's diagnostic lines; by default they go to the
    // "telemetry.queue" log.
    explicit TelemetryRepositoryImpl(std::shared_ptr<MavlinkDataSource> dataSource,
                                     Clock& clock = systemClock(), LogFunction log = {});

    // Newer telemetry of the same (link, vehicle) replaces queued telemetry; when 32 are queued
    // the oldest is dropped. Only the newest subscription logs queue overflow.
    Result<Stream<DroneStatus>> watchTelemetry() override;
    Result<Stream<FlightModeUpdate>> watchFlightMode() override;
    Result<Stream<MissionRunAck>> watchMissionRunAcks() override;
    QCoro::Task<Result<void>> sendMissionRun(MissionRunCommand command, int linkId, int systemId,
                                             double altitude, double latitude, double longitude,
                                             double speed) override;
    QCoro::Task<Result<void>> setFlightMode(int linkId, FlightModeChoice mode, int systemId) override;

  private:
    std::shared_ptr<MavlinkDataSource> _dataSource;
    Clock& _clock;
    LogFunction _log;
    // Shared with the queues' depth callbacks, which may outlive this repository.
    std::shared_ptr<int> _subscriptionCounter = std::make_shared<int>(0);
};

}  // namespace kestrix
