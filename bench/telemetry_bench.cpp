// Fifty vehicles at 50 Hz through the telemetry repository (its coalescing queue included) and
// the telemetry state holder, on a fake data source and a fake clock. One iteration is 20 ms of
// vehicle time: each vehicle delivers one telemetry record at its own phase, two or three per
// millisecond; after each millisecond the event loop takes a turn, in which the queue drains,
// the holder takes each record and a listener sees every new state. Reports the event-loop time
// per update and the longest single turn.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <memory>

#include "core/fake_clock.h"
#include "bench_data_source.h"
#include "native/mavlink_data_source.h"
#include "telemetry/telemetry_bloc.h"
#include "telemetry/telemetry_repository_impl.h"

namespace {

using namespace kestrix;
using namespace std::chrono_literals;

constexpr int kVehicles = 50;
constexpr int kSlices = 20;  // 1 ms turns of the event loop in one 20 ms period (50 Hz)

// A full record: every value valid, RC channels, GPS and battery.
VehicleTelemetry recordOf(int systemId, std::int64_t timestamp) {
    VehicleTelemetry t;
    VehicleState& s = t.state;
    s.vehicle = VehicleId{1, systemId, 1};
    s.timestamp = timestamp;
    s.validMask = 0x3FF;
    s.latitude = 24.0 + systemId * 1e-3 + timestamp * 1e-9;
    s.longitude = 120.0 + systemId * 1e-3;
    s.altitude = 50.0;
    s.roll = 0.01;
    s.pitch = 0.02;
    s.yaw = 1.0;
    s.heading = 57.0;
    s.groundSpeed = 8.0;
    s.gps = GpsInfo{14, 3, false, 0.8};
    s.battery = BatteryInfo{16.2, 12.5, 80};
    s.armed = true;
    s.airspeed = 9.0;
    s.climbRate = 0.1;
    s.homeLatitude = 24.0;
    s.homeLongitude = 120.0;
    s.homeAltitude = 0.0;
    s.rcSignal = 200;
    s.rcChannelCount = 16;
    RcChannelValues raw{};
    raw.fill(1500);
    t.rawChannels = raw;
    return t;
}

FlightModeReport modesOf(int systemId) {
    return px4ModeReport(systemId, {"MANUAL", "STABILIZED", "ACRO", "ALTCTL", "POSCTL", "OFFBOARD", "TAKEOFF",
                                    "HOLD", "MISSION", "RTL", "LAND", "FOLLOW", "PRECLAND", "ORBIT"});
}

void BM_FiftyVehiclesAtFiftyHertz(benchmark::State& state) {
    FakeClock clock;
    auto source = std::make_shared<BenchDataSource>();
    auto repository = std::make_shared<TelemetryRepositoryImpl>(source, clock);
    TelemetryBloc bloc(
        std::make_shared<GetTelemetryStream>(repository), std::make_shared<GetFlightModeStream>(repository),
        std::make_shared<SetFlightMode>(repository), std::make_shared<SendMissionRun>(repository),
        std::make_shared<GetMissionRunAckStream>(repository), clock);
    std::int64_t states = 0;
    double checksum = 0;
    Subscription listener = bloc.stream().listen([&](const TelemetryState& s) {
        ++states;
        if (const DroneStatus* selected = s.selected(); selected && selected->position) {
            checksum += selected->position->latitude;
        }
    });
    bloc.add(TelemetrySubscriptionRequested{});
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (int v = 1; v <= kVehicles; ++v) source->flightModes.add(modesOf(v));
    QCoreApplication::processEvents(QEventLoop::AllEvents);

    std::int64_t timestamp = 0;
    std::int64_t periods = 0;
    std::chrono::nanoseconds longest{0};
    std::chrono::nanoseconds total{0};
    for (auto _ : state) {
        timestamp += 20'000;
        int next = 1;
        for (int slice = 1; slice <= kSlices; ++slice) {
            const auto start = std::chrono::steady_clock::now();
            for (; next <= kVehicles * slice / kSlices; ++next)
                source->telemetry.add(recordOf(next, timestamp));
            clock.advance(1ms);  // the queue drains; the freshness tick falls due once a second
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const auto turn = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now() - start);
            longest = std::max(longest, turn);
            total += turn;
        }
        ++periods;
    }
    benchmark::DoNotOptimize(checksum);
    if (bloc.state().vehicles.size() != kVehicles || states < periods * kVehicles) {
        state.SkipWithError("not every update reached the state holder");
        return;
    }
    const double updates = static_cast<double>(periods * kVehicles);
    state.counters["us_per_update"] = std::chrono::duration<double, std::micro>(total).count() / updates;
    state.counters["max_turn_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["updates"] = updates;
}
BENCHMARK(BM_FiftyVehiclesAtFiftyHertz)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
