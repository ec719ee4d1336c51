// One telemetry update as the main screen hands it to the map, with the 3D globe shown and three
// 5000-point flown tracks: the inputs the main screen sets one by one, then the turn of the
// event loop that synchronises the globe. Counts the synchronisations and the lists sent to the
// globe scene per update; the 2D map alone is the yardstick.
#include "flight_view/map_3d_area.h"
#include "flight_view/map_area.h"
#include "maps/basemap_bloc.h"
#include "maps/map_scene_3d.h"
#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cmath>
#include <vector>

namespace {

using namespace kestrix;

// Counts what reaches the scene; the page's own cost is not part of this.
class CountingScene final : public MapScene3D {
  public:
    void setVehicles(std::vector<Scene3DVehicle>) override { ++sends; }
    void setMarkers(std::vector<Scene3DMarker>) override { ++sends; }
    void setPolylines(std::vector<Scene3DPolyline>) override { ++sends; }
    void setGroundReference(std::optional<GeoCoordinate>) override {}
    void followVehicle(std::optional<int>) override { ++sends; }
    void zoom(int) override {}
    Stream<Scene3DEvent> events() const override { return _events.stream(); }
    long sends = 0;

  private:
    StreamController<Scene3DEvent> _events{StreamOptions{.broadcast = true, .sync = true}};
};

class PlainView final : public EmbeddedViewBuilder {
  public:
    QWidget* build(QWidget* parent) override { return new QWidget(parent); }
};

class StillPlanning final : public Bloc<MissionPlanningState, MissionPlanningEvent> {
  public:
    StillPlanning() : Bloc(MissionPlanningState{}) {}
};

class FixedBasemap final : public BasemapHolder {
  public:
    explicit FixedBasemap(BasemapKind kind) : BasemapHolder([kind] {
          BasemapState state;
          state.selected = kind;
          return state;
      }()) {}
};

TrackMap threeTracks(int points) {
    TrackMap tracks;
    for (int id = 1; id <= 3; ++id) {
        std::vector<GeoCoordinate>& track = tracks[id];
        for (int i = 0; i < points; ++i) {
            track.push_back({24.78 + id * 0.01 + i * 1e-5, 120.99 + std::sin(i * 0.01) * 0.002});
        }
    }
    return tracks;
}

TelemetryState threeVehicles(int step) {
    TelemetryState state;
    std::map<int, DroneStatus> vehicles;
    for (int id = 1; id <= 3; ++id) {
        DroneStatus status;
        status.systemId = id;
        status.linkId = 1;
        status.position = GeoPosition{24.78 + id * 0.01 + step * 1e-6, 120.99, 50.0};
        status.home = HomePosition{24.78, 120.99, 0.0};
        status.heading = 90.0;
        vehicles[id] = status;
    }
    state.vehicles = SharedMap<int, DroneStatus>(std::move(vehicles));
    state.selectedSystemId = 1;
    return state;
}

// Arguments: whether the globe is shown, and whether the selected vehicle's track grows by a
// point with each update (as it does in flight) or stays (hovering).
void BM_TelemetryUpdateOnTheMap(benchmark::State& state) {
    const bool globe = state.range(0) != 0;
    const bool growing = state.range(1) != 0;
    CountingScene scene;
    PlainView view;
    auto planning = std::make_shared<StillPlanning>();
    auto basemap = std::make_shared<FixedBasemap>(globe ? BasemapKind::globe3d : BasemapKind::satelliteOnline);
    MapArea area(planning);
    area.resize(1280, 720);
    area.setGlobe(&scene, &view);
    area.setBasemap(basemap, SatelliteTiles{});
    TrackMap tracks = threeTracks(5000);
    area.setShowVehicles(true);
    area.setTracks(tracks, {});
    area.setTelemetry(threeVehicles(0));
    QCoreApplication::processEvents();

    const long sendsBefore = scene.sends;
    const int syncsBefore = area.globeArea() ? area.globeArea()->syncCount() : 0;
    int step = 0;
    for (auto _ : state) {
        ++step;
        if (growing) tracks[1].push_back({24.79 + step * 1e-6, 120.99});
        // What the main screen hands the map after one update, in its order.
        area.setTracks(tracks, {});
        area.setShowVehicles(true);
        area.setFollowSelected(true);
        area.setControlsInset(8.0);
        area.setTelemetry(threeVehicles(step));
        area.setGuideEnabled(false);
        area.setGuideDiscs({});
        // The turn of the event loop that follows.
        QCoreApplication::sendPostedEvents();
    }
    const double updates = double(state.iterations());
    if (area.globeArea() != nullptr) {
        state.counters["syncs_per_update"] = (area.globeArea()->syncCount() - syncsBefore) / updates;
        state.counters["lists_sent_per_update"] = double(scene.sends - sendsBefore) / updates;
    }
}

BENCHMARK(BM_TelemetryUpdateOnTheMap)
    ->ArgNames({"globe", "track_grows"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return kestrix::runQtBenchmarks(argc, argv); }
