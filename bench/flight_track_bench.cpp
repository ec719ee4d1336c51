// What one telemetry state costs the flown tracks: every positioned vehicle's fix offered to
// its recorder, and the tracks joined to the aircraft for the map.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <map>

#include "flight_view/flight_track.h"
#include "flight_view/flight_track_recording.h"
#include "flight_view/map_area.h"
#include "maps/map_view.h"
#include "mission/geodesy.h"
#include "qt_benchmark_main.h"

namespace kestrix {
namespace {

constexpr std::int64_t kSecond = 1'000'000;

// A vehicle flying east at 12 m/s, sampled at 50 Hz.
GeoCoordinate pointAt(std::int64_t sample) {
    return vincentyDestination({24.7869, 120.9972}, 12.0 * static_cast<double>(sample) / 50.0, 90.0);
}

void BM_FlightTrackOffer(benchmark::State& state) {
    FlightTrack track;
    std::int64_t sample = 0;
    for (auto _ : state) {
        const GeoCoordinate p = pointAt(sample);
        benchmark::DoNotOptimize(track.offer(sample * kSecond / 50, p.latitude, p.longitude));
        ++sample;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlightTrackOffer);

// `vehicles` vehicles, each with an hour of one-second fixes along `leg` and a status at the
// last fix: the tracks are full (3600 points) before the first measured state.
template <class Leg>
std::map<int, DroneStatus> hourOfTracks(FlightViewBookkeeping& bookkeeping, int vehicles, Leg leg) {
    std::map<int, DroneStatus> table;
    for (int id = 1; id <= vehicles; ++id) {
        FlightTrack& track = bookkeeping.flightTracks[id];
        for (int i = 0; i < 3600; ++i) {
            const GeoCoordinate p = leg(id, i);
            track.offer(i * kSecond, p.latitude, p.longitude);
        }
        bookkeeping.historyTracks[id] = track.points();
        DroneStatus status;
        status.systemId = id;
        status.timestamp = 3600 * kSecond;
        const GeoCoordinate last = track.points().back();
        status.position = GeoPosition{last.latitude, last.longitude, 30};
        table[id] = status;
    }
    return table;
}

// The next 50 Hz state: every vehicle a little further east.
TelemetryState nextState(std::map<int, DroneStatus>& table, std::int64_t& t) {
    t += kSecond / 50;
    for (auto& [id, status] : table) {
        status.timestamp = t;
        status.position->longitude += 1e-6;
    }
    TelemetryState telemetry;
    telemetry.vehicles = SharedMap<int, DroneStatus>(table);
    return telemetry;
}

// One telemetry state of `vehicles` vehicles, each with a full 3600-point track.
void BM_TelemetryStateTracks(benchmark::State& state) {
    const int vehicles = static_cast<int>(state.range(0));
    FlightViewBookkeeping bookkeeping;
    auto table = hourOfTracks(bookkeeping, vehicles, [](int id, int i) {
        return vincentyDestination({24.0 + id * 0.1, 121.0}, 10.0 * i, 90.0);
    });
    std::int64_t t = 3600 * kSecond;
    for (auto _ : state) {
        const TelemetryState telemetry = nextState(table, t);
        recordFlightTracks(bookkeeping, telemetry);
        benchmark::DoNotOptimize(historyTracksToAircraft(
            historyTracksBesideMission(bookkeeping.historyTracks, {}, 1), telemetry.vehicles));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TelemetryStateTracks)->Arg(2)->Arg(10);

class PlanningHolder : public Bloc<MissionPlanningState, MissionPlanningEvent> {
  public:
    PlanningHolder() : Bloc(MissionPlanningState{}) {}
};

// The whole map side of one telemetry state: tracks recorded and handed over, the map area
// updated (markers, lines, follow) and one frame painted, with `vehicles` vehicles whose tracks
// hold 3600 points each.
void BM_MapAreaTelemetryStateAndFrame(benchmark::State& state) {
    const int vehicles = static_cast<int>(state.range(0));
    auto planning = std::make_shared<PlanningHolder>();
    MapArea area(planning);
    area.resize(1280, 720);
    area.show();
    QApplication::processEvents();
    area.setShowVehicles(true);
    area.mapView()->setZoom(14);
    FlightViewBookkeeping bookkeeping;
    auto table = hourOfTracks(bookkeeping, vehicles, [](int id, int i) {
        return vincentyDestination({24.0 + id * 0.002, 121.0}, 2.0 * i, 90.0 + i * 0.1);
    });
    for (auto& [id, status] : table) status.heading = 90;
    QImage frame(1280, 720, QImage::Format_ARGB32_Premultiplied);
    std::int64_t t = 3600 * kSecond;
    for (auto _ : state) {
        TelemetryState telemetry = nextState(table, t);
        telemetry.selectedSystemId = 1;
        recordFlightTracks(bookkeeping, telemetry);
        area.setTracks(historyTracksToAircraft(historyTracksBesideMission(bookkeeping.historyTracks, {}, 1),
                                               telemetry.vehicles),
                       {});
        area.setTelemetry(telemetry);
        QPainter painter(&frame);
        area.mapView()->paintMap(painter);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapAreaTelemetryStateAndFrame)->Arg(2)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrix

int main(int argc, char** argv) { return kestrix::runQtBenchmarks(argc, argv); }
