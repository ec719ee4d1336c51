/*
 * One small callable class for each repository operation, so that the vehicle table depends on
 * single actions and not on the repository's whole interface. Each shares ownership of the
 * repository and returns its Result unchanged, without catching, retrying or checking values. The
 * three stream getters answer at once with a stream or a Failure; the two commands return a task
 * to await.
 */
#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "core/stream.h"
#include "telemetry/telemetry_repository.h"

namespace kestrix {

// Units: degrees, metres, m/s; numbers the command does not use are 0.
struct SendMissionRunParams {
    int linkId = 0;
    int systemId = 0;
    MissionRunCommand command = MissionRunCommand::start;
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    double speed = 0.0;

    bool operator==(const SendMissionRunParams&) const = default;
};

struct SetFlightModeParams {
    int linkId = 0;
    int systemId = 0;
    FlightModeChoice mode;

    bool operator==(const SetFlightModeParams&) const = default;
};

class GetTelemetryStream {
  public:
    explicit GetTelemetryStream(std::shared_ptr<TelemetryRepository> repository)
        : _repository(std::move(repository)) {}
    // Each call opens a new subscription on the repository, and the stream takes a single
    // listener.
    Result<Stream<DroneStatus>> call() const { return _repository->watchTelemetry(); }

  private:
    std::shared_ptr<TelemetryRepository> _repository;
};

class GetFlightModeStream {
  public:
    explicit GetFlightModeStream(std::shared_ptr<TelemetryRepository> repository)
        : _repository(std::move(repository)) {}
    Result<Stream<FlightModeUpdate>> call() const { return _repository->watchFlightMode(); }

  private:
    std::shared_ptr<TelemetryRepository> _repository;
};

class GetMissionRunAckStream {
  public:
    explicit GetMissionRunAckStream(std::shared_ptr<TelemetryRepository> repository)
        : _repository(std::move(repository)) {}
    Result<Stream<MissionRunAck>> call() const { return _repository->watchMissionRunAcks(); }

  private:
    std::shared_ptr<TelemetryRepository> _repository;
};

class SendMissionRun {
  public:
    explicit SendMissionRun(std::shared_ptr<TelemetryRepository> repository)
        : _repository(std::move(repository)) {}
    // The parameters are taken by value, so the caller's struct need not live until the task ends.
    // Success is not the vehicle's answer, which comes through GetMissionRunAckStream.
    QCoro::Task<Result<void>> call(SendMissionRunParams params) const;

  private:
    std::shared_ptr<TelemetryRepository> _repository;
};

class SetFlightMode {
  public:
    explicit SetFlightMode(std::shared_ptr<TelemetryRepository> repository)
        : _repository(std::move(repository)) {}
    // Success does not mean the mode has changed; GetFlightModeStream reports that later.
    QCoro::Task<Result<void>> call(SetFlightModeParams params) const;

  private:
    std::shared_ptr<TelemetryRepository> _repository;
};

}  // namespace kestrix
