/*
 * Replaces the repository below the use cases, so a test decides what the streams carry and how
 * each send ends. The watch methods return a controller's stream, or the failure stored for that
 * stream at the time of the call. Both send methods store their parameters, take the next scripted
 * result and pass it to one shared coroutine that waits on the clock before answering. With a
 * latency above zero, the test must advance the clock for a send to finish.
 */
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "telemetry/telemetry_repository.h"
#include "telemetry/telemetry_use_cases.h"

namespace kestrix::test {

// A repository with hand-fed streams. Sends are recorded at once and answer `latency` later on
// the clock with the next scripted result (success when none is scripted).
class FakeTelemetryRepository final : public TelemetryRepository {
  public:
    explicit FakeTelemetryRepository(Clock& clock) : _clock(clock) {}

    StreamController<DroneStatus> telemetry{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<FlightModeUpdate> flightModes{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<MissionRunAck> acks{StreamOptions{.broadcast = true, .sync = true}};
    std::optional<Failure> telemetryFailure;
    std::optional<Failure> flightModeFailure;
    std::optional<Failure> ackFailure;
    // Shared by mission commands and mode changes and used up in call order, so a script must
    // follow the order of all sends, not of one kind.
    std::deque<Result<void>> sendResults;
    Clock::Duration latency{0};
    std::vector<SendMissionRunParams> missionRuns;
    std::vector<SetFlightModeParams> modeChanges;

    Result<Stream<DroneStatus>> watchTelemetry() override {
        if (telemetryFailure) return fail(*telemetryFailure);
        return telemetry.stream();
    }
    Result<Stream<FlightModeUpdate>> watchFlightMode() override {
        if (flightModeFailure) return fail(*flightModeFailure);
        return flightModes.stream();
    }
    Result<Stream<MissionRunAck>> watchMissionRunAcks() override {
        if (ackFailure) return fail(*ackFailure);
        return acks.stream();
    }
    QCoro::Task<Result<void>> sendMissionRun(MissionRunCommand command, int linkId, int systemId,
                                             double altitude, double latitude, double longitude,
                                             double speed) override {
        // The arguments arrive altitude first but are stored after latitude and longitude. All are
        // doubles, so the compiler would not notice a swap.
        missionRuns.push_back({linkId, systemId, command, latitude, longitude, altitude, speed});
        // Not a coroutine itself: the result is taken during the call, so sends that overlap still
        // get their results in the order they were made.
        return answer(_clock, latency, nextResult());
    }
    QCoro::Task<Result<void>> setFlightMode(int linkId, FlightModeChoice mode, int systemId) override {
        modeChanges.push_back({linkId, systemId, mode});
        return answer(_clock, latency, nextResult());
    }

  private:
    Result<void> nextResult() {
        if (sendResults.empty()) return {};
        Result<void> result = sendResults.front();
        sendResults.pop_front();
        return result;
    }
    static QCoro::Task<Result<void>> answer(Clock& clock, Clock::Duration latency, Result<void> result) {
        if (latency.count() > 0) co_await clock.sleep(latency);
        co_return Result<void>(result);
    }

    Clock& _clock;
};

}  // namespace kestrix::test
