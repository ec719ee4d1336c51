#pragma once

#include <initializer_list>

#include "core/stream.h"
#include "native/mavlink_data_source.h"

namespace kestrix {

// The main native data source as a benchmark feeds it: whatever the benchmark adds to its
// controllers arrives at once; links and commands do nothing.
class BenchDataSource final : public MavlinkDataSource {
  public:
    StreamController<VehicleTelemetry> telemetry{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<FlightModeReport> flightModes{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<CommandAck> acks{StreamOptions{.broadcast = true, .sync = true}};

    QCoro::Task<int> connect(LinkKind, QString, int, int) override { co_return 0; }
    QCoro::Task<void> disconnect(int) override { co_return; }
    Stream<LinkStatus> linkStatusStream() override { return {}; }
    Stream<VehicleTelemetry> telemetryStream() override { return telemetry.stream(); }
    Stream<FlightModeReport> flightModeStream() override { return flightModes.stream(); }
    QCoro::Task<void> setFlightMode(int, FlightModeOption, int) override { co_return; }
    QCoro::Task<void> sendMissionRun(MissionRunCommand, int, int, double, double, double, double) override {
        co_return;
    }
    Stream<CommandAck> missionRunAckStream() override { return acks.stream(); }
};

// A PX4 vehicle's flight-mode report in MISSION, offering these modes in this order.
inline FlightModeReport px4ModeReport(int systemId, std::initializer_list<const char*> names) {
    FlightModeReport report{{VehicleId{1, systemId, 1}, AutopilotType::px4, QStringLiteral("MISSION")}, {}};
    std::uint32_t mode = 1;
    for (const char* name : names) report.availableModes.append(FlightModeOption{mode++, QString::fromLatin1(name)});
    return report;
}

}  // namespace kestrix
