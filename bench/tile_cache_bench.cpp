// The satellite tile cache: a fresh tile served from disk (one file read, no request), and a
// write that pushes the cache over its bound and evicts down to 90 %.
#include "maps/get_map_tile.h"
#include "maps/tile_cache_local_data_source.h"
#include "maps/tile_cache_repository_impl.h"
#include "maps/tile_remote_data_source.h"
#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace {

using namespace kestrix;

template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out) {
    *out = co_await std::move(task);
}

QCoro::Task<void> collectVoid(QCoro::Task<void> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}

template <typename T>
T wait(QCoro::Task<T> task) {
    auto out = std::make_shared<std::optional<T>>();
    collect(std::move(task), out);
    while (!out->has_value()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return std::move(**out);
}

void waitVoid(QCoro::Task<void> task) {
    auto done = std::make_shared<bool>(false);
    collectVoid(std::move(task), done);
    while (!*done) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// A double-resolution satellite-like JPEG (about 13 KiB): the cache keeps only images.
QByteArray benchTile() {
    QImage image(512, 512, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(80 + (x / 8 + y / 16) % 60, 90 + int(random.bounded(24)), 60 + (y / 4) % 40));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 60);
    return jpeg;
}

void BM_FreshTileFromDisk(benchmark::State& state) {
    const QByteArray kTile = benchTile();
    state.counters["tile_bytes"] = static_cast<double>(kTile.size());
    QTemporaryDir dir;
    auto local = std::make_shared<TileCacheLocalDataSource>(dir.filePath(QStringLiteral("tile_cache")));
    // No service: a request would fail, so every served tile came from disk.
    auto source = std::make_shared<XyzTileSource>(QStringLiteral("bench"), QString(), 19);
    auto getMapTile = std::make_shared<GetMapTile>(
        std::make_shared<TileCacheRepositoryImpl>(local, std::make_shared<TileRemoteDataSource>()));
    for (int y = 0; y < 64; ++y)
        waitVoid(local->write(TileKey{QStringLiteral("bench"), 18, 219592, y}, kTile));
    int y = 0;
    for (auto _ : state) {
        std::optional<QByteArray> bytes =
            wait(resolveTileBytes(getMapTile, source, TileKey{QStringLiteral("bench"), 18, 219592, y}));
        if (!bytes) state.SkipWithError("tile not served from disk");
        y = (y + 1) % 64;
    }
}
BENCHMARK(BM_FreshTileFromDisk)->Unit(benchmark::kMicrosecond);

void BM_WriteThatEvicts(benchmark::State& state) {
    const QByteArray kTile = benchTile();
    QTemporaryDir dir;
    // A bound of 400 tiles: every 40th write or so passes it and frees 10 %.
    auto local = std::make_shared<TileCacheLocalDataSource>(dir.filePath(QStringLiteral("tile_cache")),
                                                            static_cast<qint64>(kTile.size()) * 400);
    int y = 0;
    for (auto _ : state) {
        waitVoid(local->write(TileKey{QStringLiteral("bench"), 18, 1, y++}, kTile));
    }
    state.counters["tracked_bytes"] = static_cast<double>(wait(local->trackedBytes()));
}
BENCHMARK(BM_WriteThatEvicts)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

int main(int argc, char** argv) { return kestrix::runQtBenchmarks(argc, argv); }
