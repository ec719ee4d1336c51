// What one telemetry state costs the flown tracks: every positioned vehicle's fix offered to
// its recorder, and the tracks joined to the aircraft for the map.
#include <benchmark/benchmark.h>

#include "flight_view/flight_track.h"
#include "flight_view/flight_track_recording.h"
#include "mission/geodesy.h"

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

// One telemetry state of `vehicles` vehicles, each with a full 3600-point track.
void BM_TelemetryStateTracks(benchmark::State& state) {
    const int vehicles = static_cast<int>(state.range(0));
    FlightViewBookkeeping bookkeeping;
    std::map<int, DroneStatus> table;
    for (int id = 1; id <= vehicles; ++id) {
        FlightTrack& track = bookkeeping.flightTracks[id];
        for (int i = 0; i < 3600; ++i) {
            const GeoCoordinate p = vincentyDestination({24.0 + id * 0.1, 121.0}, 10.0 * i, 90.0);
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
    std::int64_t t = 3600 * kSecond;
    for (auto _ : state) {
        t += kSecond / 50;
        for (auto& [id, status] : table) {
            status.timestamp = t;
            status.position->longitude += 1e-6;
        }
        TelemetryState telemetry;
        telemetry.vehicles = SharedMap<int, DroneStatus>(table);
        recordFlightTracks(bookkeeping, telemetry);
        const TrackMap beside = historyTracksBesideMission(bookkeeping.historyTracks, {}, 1);
        benchmark::DoNotOptimize(historyTracksToAircraft(beside, telemetry.vehicles));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TelemetryStateTracks)->Arg(2)->Arg(10);

}  // namespace
}  // namespace kestrix

BENCHMARK_MAIN();
