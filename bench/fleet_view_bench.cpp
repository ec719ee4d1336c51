// Fifty vehicles at 5 Hz each through the telemetry repository and state holder into the main
// screen (map, fleet panel, head-up strip, instruments), shown at 1920 × 1080 and painted, in
// real time. A probe timer every 5 ms measures how late the event loop serves it; the 99th
// percentile and the worst lateness over 5 s are reported (the screen should stay under 8 ms).

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "core/bloc.h"
#include "flight_view/map_page.h"
#include "link/link_bloc.h"
#include "mission/mission_planning_event.h"
#include "bench_data_source.h"
#include "native/mavlink_data_source.h"
#include "qt_benchmark_main.h"
#include "telemetry/telemetry_bloc.h"
#include "telemetry/telemetry_repository_impl.h"

namespace {

using namespace kestrix;
using namespace std::chrono_literals;

// Drives the real telemetry path from a fake source on one thread, so work done for a record or a
// repaint holds up the probe timer, and that delay is what gets measured. Two stub holders keep
// link and planning still, leaving telemetry as the load. The benchmark builds the chain, requests
// the subscription, shows the page and sends the mode reports before the timed loop starts its
// feed and probe timers. Both callbacks share one clock with the vectors and counters around them,
// and the samples are sorted only after the event loop has quit.
constexpr int kVehicles = 50;
constexpr int kRateHz = 5;
constexpr int kProbeMs = 5;
constexpr int kRunMs = 5000;

// Links and planning as they stand during a flight: one UDP link connected, no plan.
class StillLink final : public Bloc<LinkState, LinkEvent> {
  public:
    // The empty handler leaves the state as constructed when an auto-connect is requested, so the
    // link stays connected for the whole run.
    StillLink() : Bloc(connected()) {
        on<LinkAutoConnectRequested>([](const LinkAutoConnectRequested&, Emitter<LinkState>) {});
    }
    static LinkState connected() {
        LinkState state;
        state.phase = LinkPhase::connected;
        state.kind = LinkKind::udp;
        // Counts and lists describe the same single link, so change them together.
        state.openCount = 1;
        state.connectedCount = 1;
        state.openKinds = {LinkKind::udp};
        state.connectedKinds = {LinkKind::udp};
        return state;
    }
};

class StillPlanning final : public Bloc<MissionPlanningState, MissionPlanningEvent> {
  public:
    StillPlanning() : Bloc(MissionPlanningState{}) {
        on<MissionPlanUpdated>([](const MissionPlanUpdated&, Emitter<MissionPlanningState>) {});
    }
};

// One vehicle flying a circle of its own: every value moves with time.
VehicleTelemetry recordOf(int systemId, double seconds, std::int64_t timestamp) {
    VehicleTelemetry t;
    VehicleState& s = t.state;
    // The id shifts the phase by one radian per vehicle, so the vehicles are not in step; a full
    // circle takes 2π / 0.2, about 31 s.
    const double angle = seconds * 0.2 + systemId;
    s.vehicle = VehicleId{1, systemId, 1};
    s.timestamp = timestamp;
    s.validMask = 0x3FF;
    // Circle centres lie on a grid 0.002° apart, and the 0.0003° radius keeps neighbours from
    // overlapping. Vehicle 23 circles 24.006, 121.004.
    s.latitude = 24.0 + (systemId % 10) * 2e-3 + 3e-4 * std::sin(angle);
    s.longitude = 121.0 + (systemId / 10) * 2e-3 + 3e-4 * std::cos(angle);
    s.altitude = 40.0 + 5.0 * std::sin(angle * 3);
    s.roll = 0.1 * std::sin(angle);
    s.pitch = 0.05 * std::cos(angle);
    // Yaw is in radians and heading in degrees, both from the same angle: for 10 rad, yaw is 3.717
    // and heading 213.
    s.yaw = std::fmod(angle, 6.283);
    s.heading = std::fmod(angle * 57.3, 360.0);
    s.groundSpeed = 8.0 + std::sin(angle);
    s.gps = GpsInfo{14, 3, false, 0.8};
    s.battery = BatteryInfo{16.2 - seconds * 1e-3, 12.5 + std::sin(angle), 80};
    s.armed = true;
    s.airspeed = 9.0 + std::cos(angle);
    s.climbRate = 0.5 * std::cos(angle * 3);
    s.homeLatitude = 24.0;
    s.homeLongitude = 121.0;
    s.homeAltitude = 0.0;
    s.rcSignal = 200;
    s.rcChannelCount = 16;
    RcChannelValues raw{};
    raw.fill(1500);
    t.rawChannels = raw;
    return t;
}

FlightModeReport modesOf(int systemId) {
    return px4ModeReport(systemId, {"MANUAL", "POSCTL", "HOLD", "MISSION", "RTL", "LAND"});
}

void BM_FiftyVehiclesAtFiveHertzOnTheMainScreen(benchmark::State& state) {
    auto source = std::make_shared<BenchDataSource>();
    auto repository = std::make_shared<TelemetryRepositoryImpl>(source, systemClock());
    auto telemetry = std::make_shared<TelemetryBloc>(
        std::make_shared<GetTelemetryStream>(repository), std::make_shared<GetFlightModeStream>(repository),
        std::make_shared<SetFlightMode>(repository), std::make_shared<SendMissionRun>(repository),
        std::make_shared<GetMissionRunAckStream>(repository));
    telemetry->add(TelemetrySubscriptionRequested{});
    MapPage page(telemetry, std::make_shared<StillLink>(), std::make_shared<StillPlanning>(), nullptr, nullptr);
    page.resize(1920, 1080);
    page.show();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Ids run from 1 to 50, the same range the feed produces, so each report belongs to a vehicle
    // that will also send telemetry.
    for (int v = 1; v <= kVehicles; ++v) source->flightModes.add(modesOf(v));

    std::vector<double> lateness;
    std::int64_t updates = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // One record every 4 ms, the vehicles in turn: each at 5 Hz.
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        // Integer division: 1000 / (50 × 5) is exactly 4 ms. Counts whose product does not divide
        // 1000 would run at a rate other than the nominal one.
        feed.setInterval(1000 / (kVehicles * kRateHz));
        int next = 0;
        QObject::connect(&feed, &QTimer::timeout, [&] {
            const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            // The timestamp is in microseconds since the clock started.
            source->telemetry.add(recordOf(next % kVehicles + 1, seconds, clock.nsecsElapsed() / 1000));
            ++next;
            ++updates;
        });
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(kProbeMs);
        qint64 expected = kProbeMs * 1'000'000LL;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            lateness.push_back(static_cast<double>(std::max<qint64>(0, now - expected)) / 1e6);
            // The next deadline counts from this tick, not from a fixed grid, so one stall is not
            // charged to later ticks: due at 5 ms and served at 9 ms gives 4 ms late, and the next
            // is due at 14 ms.
            expected = now + kProbeMs * 1'000'000LL;
        });
        QEventLoop loop;
        QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
        feed.start();
        probe.start();
        loop.exec();
    }
    // Too few vehicles would mean a lighter load than the name promises; the empty check also
    // protects the indexing and back() below.
    if (telemetry->state().vehicles.size() != kVehicles || lateness.empty()) {
        state.SkipWithError("the vehicles did not all reach the screen");
        return;
    }
    std::sort(lateness.begin(), lateness.end());
    const auto at = [&](double fraction) {
        // Needs the sorted order. With 1000 samples, 0.99 picks index 990; the clamp keeps a
        // fraction of 1.0 inside the vector.
        return lateness[std::min(lateness.size() - 1, static_cast<std::size_t>(fraction * lateness.size()))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = lateness.back();
    // About 1250 updates in 5 s give 250 per second; a clearly lower figure means the feed timer
    // itself fell behind.
    state.counters["updates_per_s"] = static_cast<double>(updates) / (kRunMs / 1000.0 * state.iterations());
    telemetry->close();
}
// One iteration already lasts the full 5 s by design, so the counters carry the result, not the
// reported time.
BENCHMARK(BM_FiftyVehiclesAtFiveHertzOnTheMainScreen)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return kestrix::runQtBenchmarks(argc, argv); }
