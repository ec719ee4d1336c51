// Drawing one 512-pixel street tile of a dense made-up city (thousands of buildings, a grid of
// lanes, named roads, a river and place names) with the shipped street style: decoding the
// vector tile and drawing it, as the street map's workers do for every tile.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>

#include "../tests/maps/street_fixture.h"
#include "maps/mvt_tile.h"
#include "maps/street_style.h"
#include "maps/street_tile_renderer.h"

namespace {

using namespace kestrix;

std::shared_ptr<const StreetStyle> style() {
    QFile file(QStringLiteral(":/") + QString::fromLatin1(kStreetStyleAsset));
    file.open(QIODevice::ReadOnly);
    return parseOsmStreetTheme(file.readAll());
}

void BM_RenderDenseStreetTile(benchmark::State& state) {
    const std::string bytes = test::streetFixtureTile(1, 1, 0, 0, true);
    const auto theme = style();
    std::size_t features = 0;
    for (const auto& layer : decodeMvtTile(bytes).layers) features += layer.features.size();
    for (auto _ : state) {
        const MvtTile tile = decodeMvtTile(bytes);
        QImage image = renderStreetTile(tile, *theme, 15, 512);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["features"] = double(features);
    state.counters["tile_kib"] = double(bytes.size()) / 1024;
}
BENCHMARK(BM_RenderDenseStreetTile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
