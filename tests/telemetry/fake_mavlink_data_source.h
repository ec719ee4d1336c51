/*
 * Lets a test act as the native side: records go in through three public stream controllers, and
 * sends come out in two vectors. The stream look-ups return the controllers' streams, or throw
 * before doing so when a set-up error is stored. A send stores its arguments first and then ends
 * with success or the stored error. Link handling is inert: connecting answers 0 and the link
 * status stream is a default-constructed one.
 */
#pragma once

#include <exception>
#include <vector>

#include "core/clock.h"
#include "native/mavlink_data_source.h"

namespace kestrix::test {

// The main data source with hand-fed streams. Sends are recorded and complete without
// suspending, throwing `sendError` when set; stream look-ups throw `setupError` when set.
class FakeMavlinkDataSource final : public MavlinkDataSource {
  public:
    struct MissionRun {
        MissionRunCommand command;
        int linkId;
        int systemId;
        double latitude;
        double longitude;
        double altitude;
        double speed;
        bool operator==(const MissionRun&) const = default;
    };
    struct ModeChange {
        int linkId;
        FlightModeOption mode;
        int systemId;
        bool operator==(const ModeChange&) const = default;
    };

    StreamController<VehicleTelemetry> telemetry{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<FlightModeReport> flightModes{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<CommandAck> acks{StreamOptions{.broadcast = true, .sync = true}};
    // Read at each look-up, so it must be set before the code under test asks for a stream. A
    // stream already handed out is not affected.
    std::exception_ptr setupError;
    std::exception_ptr sendError;
    std::vector<MissionRun> missionRuns;
    std::vector<ModeChange> modeChanges;

    QCoro::Task<int> connect(LinkKind, QString, int, int) override { co_return 0; }
    QCoro::Task<void> disconnect(int) override { co_return; }
    Stream<LinkStatus> linkStatusStream() override { return {}; }
    Stream<VehicleTelemetry> telemetryStream() override {
        throwSetupError();
        return telemetry.stream();
    }
    Stream<FlightModeReport> flightModeStream() override {
        throwSetupError();
        return flightModes.stream();
    }
    Stream<CommandAck> missionRunAckStream() override {
        throwSetupError();
        return acks.stream();
    }
    QCoro::Task<void> setFlightMode(int linkId, FlightModeOption mode, int systemId) override {
        // Recorded before the error check, so a failed attempt counts too. As this is a coroutine,
        // the exception stays in the task and reaches the caller when it awaits.
        modeChanges.push_back({linkId, mode, systemId});
        if (sendError) std::rethrow_exception(sendError);
        co_return;
    }
    QCoro::Task<void> sendMissionRun(MissionRunCommand command, int linkId, int systemId, double latitude,
                                     double longitude, double altitude, double speed) override {
        missionRuns.push_back({command, linkId, systemId, latitude, longitude, altitude, speed});
        if (sendError) std::rethrow_exception(sendError);
        co_return;
    }

    // One telemetry state of (link, system) at `timestamp`, with a position.
    void sendTelemetry(int link, int system, std::int64_t timestamp) {
        VehicleTelemetry t;
        t.state.vehicle = VehicleId{link, system, 1};
        t.state.timestamp = timestamp;
        t.state.validMask = 1u << VehicleState::positionBit;
        // The place follows from the ids, so vehicles can be told apart: system 2 on link 1 gives
        // latitude 24.002 and longitude 120.001.
        t.state.latitude = 24.0 + system * 0.001;
        t.state.longitude = 120.0 + link * 0.001;
        t.state.altitude = 10.0;
        telemetry.add(t);
    }

  private:
    void throwSetupError() const {
        if (setupError) std::rethrow_exception(setupError);
    }
};

}  // namespace kestrix::test
