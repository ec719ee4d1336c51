// Full repaint of a full-HD map view: cached raster tiles, a 20,000-point flown track and
// 50 waypoint-like markers, painted into an image.
#include "maps/map_view.h"
#include "maps/marker_layer.h"
#include "maps/polyline_geometry.h"
#include "maps/polyline_layer.h"
#include "maps/raster_tile_layer.h"
#include "maps/web_mercator.h"
#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace kestrix;

constexpr GeoCoordinate kCentre{25.03398, 121.56446};

// Answers at once with photo-like tiles (noise over a gradient), so every tile is cached
// before the first frame.
class InstantTileProvider : public TileProvider {
public:
    int maxZoom() const override { return 19; }
    void requestTile(const TileId& id) override {
        QImage image(256, 256, QImage::Format_RGB32);
        std::mt19937 random(static_cast<unsigned>(qHash(id)));
        for (int y = 0; y < 256; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < 256; ++x) {
                const int noise = static_cast<int>(random() % 40);
                line[x] = qRgb(60 + x / 4 + noise, 90 + y / 5 + noise, 50 + noise);
            }
        }
        emit tileLoaded(id, image);
    }
};

// A survey flown in lanes that fill the view, turns included, one fix every 2 m with a little
// GPS noise: all 20,000 points are in sight.
std::vector<GeoCoordinate> surveyTrack(size_t count) {
    std::vector<GeoCoordinate> points;
    points.reserve(count);
    const double metresPerDegreeLat = 110574.0;
    const double metresPerDegreeLon = 111320.0 * std::cos(kCentre.latitude * M_PI / 180.0);
    const double laneLength = 3600.0;
    const double laneGap = 200.0;
    const double step = 2.0;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.4);
    const size_t perLane = static_cast<size_t>(laneLength / step);
    for (size_t i = 0; i < count; ++i) {
        const size_t lane = i / perLane;
        const double along = static_cast<double>(i % perLane) * step;
        const double east = (lane % 2 == 0 ? along : laneLength - along) - laneLength / 2.0;
        const double north = 1080.0 - static_cast<double>(lane) * laneGap;
        points.push_back({kCentre.latitude + (north + noise(random)) / metresPerDegreeLat,
                          kCentre.longitude + (east + noise(random)) / metresPerDegreeLon});
    }
    return points;
}

// A numbered disc like a waypoint marker.
MapMarker* waypointMarker(const GeoCoordinate& at, int number) {
    auto* marker = new MapMarker(at, QSizeF(48, 48));
    marker->setDraggable(true);
    marker->setPainter([number](QPainter& painter, const QRectF& box, const MapViewport&) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF disc(box.center() - QPointF(16, 16), QSizeF(32, 32));
        painter.setPen(QPen(QColor(0xFF, 0xE0, 0x00), 2.5));
        painter.setBrush(Qt::black);
        painter.drawEllipse(disc.adjusted(1.25, 1.25, -1.25, -1.25));
        QFont font;
        font.setPixelSize(16);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(disc, Qt::AlignCenter, QString::number(number));
    });
    return marker;
}

struct Scene {
    MapView view;
    RasterTileLayer tiles{new InstantTileProvider};
    PolylineLayer lines;
    MarkerLayer markers;
    QImage frame{1920, 1080, QImage::Format_ARGB32_Premultiplied};

    Scene(double zoom, double rotation) {
        view.resize(1920, 1080);
        view.setZoomLimits(3, 21);
        view.setCamera(MapCamera{kCentre, zoom, rotation});
        view.addLayer(&tiles);
        view.addLayer(&lines);
        view.addLayer(&markers);
        MapPolyline track;
        track.points = surveyTrack(20000);
        track.color = QColor(0xFF, 0x38, 0x60);
        track.width = 4.0;
        lines.setPolylines({track});
        for (int i = 0; i < 50; ++i) {
            const double angle = i * 2.0 * M_PI / 50.0;
            markers.addMarker(waypointMarker(
                {kCentre.latitude + 0.008 * std::sin(angle), kCentre.longitude + 0.016 * std::cos(angle)},
                i + 1));
        }
        view.setAttribution(QStringLiteral("© Mapbox © OpenStreetMap"));
        paint();  // decodes nothing later: every tile is cached from here on
    }

    void paint() {
        QPainter painter(&frame);
        view.paintMap(painter);
    }
};

// Each frame either repaints the same camera (the map at rest while what lies on it changes)
// or follows a pan, one pixel right and back, so the tiles stay the cached ones.
void repaint(benchmark::State& state, double zoom, double rotation, bool pan, const char* name) {
    Scene scene(zoom, rotation);
    const MapViewport start = scene.view.viewport();
    const MapCamera cameras[] = {
        scene.view.camera(),
        start.cameraWithCoordinateAt(kCentre, start.viewCenter() + QPointF(1, 0), zoom, rotation)};
    size_t frame = 0;
    for (auto _ : state) {
        if (pan) {
            scene.view.setCamera(cameras[++frame % 2]);
        }
        scene.paint();
        benchmark::DoNotOptimize(scene.frame.constBits());
    }
    state.counters["cached_tiles"] = static_cast<double>(scene.tiles.cachedTileCount());
    // A look at the frame being timed.
    if (const char* folder = std::getenv("KESTRIX_SCREENSHOT_DIR")) {
        scene.frame.save(QString::fromLocal8Bit(folder) +
                         QStringLiteral("/%1.png").arg(QString::fromLatin1(name)));
    }
}

// The frame the goal is set for: zoom 16, the track and the markers.
void BM_FullRepaintZoom16(benchmark::State& state) { repaint(state, 16.0, 0.0, false, "zoom16"); }
BENCHMARK(BM_FullRepaintZoom16)->Unit(benchmark::kMillisecond);

void BM_PanFrameZoom16(benchmark::State& state) { repaint(state, 16.0, 0.0, true, "zoom16_pan"); }
BENCHMARK(BM_PanFrameZoom16)->Unit(benchmark::kMillisecond);

// Between zoom levels: tiles scaled (copies made once while the zoom stays).
void BM_PanFrameZoom16_4(benchmark::State& state) { repaint(state, 16.4, 0.0, true, "zoom16_4_pan"); }
BENCHMARK(BM_PanFrameZoom16_4)->Unit(benchmark::kMillisecond);

// Turned: at rest the turned tiles are one kept image; a pan turns every tile again.
void BM_FullRepaintZoom16_4Rotated30(benchmark::State& state) {
    repaint(state, 16.4, 30.0, false, "zoom16_4_rotated30");
}
BENCHMARK(BM_FullRepaintZoom16_4Rotated30)->Unit(benchmark::kMillisecond);

void BM_PanFrameZoom16_4Rotated30(benchmark::State& state) {
    repaint(state, 16.4, 30.0, true, "zoom16_4_rotated30_pan");
}
BENCHMARK(BM_PanFrameZoom16_4Rotated30)->Unit(benchmark::kMillisecond);

// A drag across a turned map: 8 pixels a frame (480 px/s at 60 frames a second) along a
// 1024-pixel diagonal and back. Every tile on the way is cached before timing starts; the
// frames where the kept turned tiles are drawn again are in the mean, and the slowest frame
// is reported on its own.
void BM_DragFramesZoom16_4Rotated30(benchmark::State& state) {
    Scene scene(16.4, 30.0);
    const MapViewport start = scene.view.viewport();
    std::vector<MapCamera> path;
    for (int step = 0; step <= 128; ++step) {
        path.push_back(start.cameraWithCoordinateAt(
            kCentre, start.viewCenter() + QPointF(step * 8, step * 4.5), 16.4, 30.0));
    }
    for (int step = 127; step > 0; --step) path.push_back(path[static_cast<size_t>(step)]);
    for (const MapCamera& camera : path) {
        scene.view.setCamera(camera);
        scene.paint();
    }
    size_t frame = 0;
    double slowest = 0.0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        scene.view.setCamera(path[frame++ % path.size()]);
        scene.paint();
        benchmark::DoNotOptimize(scene.frame.constBits());
        slowest = std::max(
            slowest,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    state.counters["slowest_frame_ms"] = slowest;
    state.counters["cached_tiles"] = static_cast<double>(scene.tiles.cachedTileCount());
    if (const char* folder = std::getenv("KESTRIX_SCREENSHOT_DIR")) {
        scene.frame.save(QString::fromLocal8Bit(folder) + QStringLiteral("/zoom16_4_rotated30_drag.png"));
    }
}
BENCHMARK(BM_DragFramesZoom16_4Rotated30)->Unit(benchmark::kMillisecond);

// What the first frame after crossing a whole zoom level adds: simplifying the whole track
// again for the new level (later frames at that level reuse it).
void BM_SimplifyTrackForNewZoomLevel(benchmark::State& state) {
    std::vector<QPointF> unit;
    for (const GeoCoordinate& point : surveyTrack(20000)) {
        unit.push_back(web_mercator::project(point));
    }
    std::vector<QPointF> points;
    for (auto _ : state) {
        points = unit;
        polyline_geometry::simplify(points, 0.5 / web_mercator::worldSize(16));
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["points_kept"] = static_cast<double>(points.size());
}
BENCHMARK(BM_SimplifyTrackForNewZoomLevel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return kestrix::runQtBenchmarks(argc, argv); }
