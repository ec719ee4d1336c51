/*
 * Answers tile requests with images decoded from the bytes of a raster source. requestTile starts
 * the load coroutine, which waits for the bytes, then for the decoding on a worker thread, and
 * ends in one tileLoaded or tileFailed signal. If the provider is deleted during a wait, the
 * coroutine ends without a signal.
 */
#include "maps/cached_tile_provider.h"

#include <qcoro/qcorofuture.h>

#include <QImage>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrix {

Q_LOGGING_CATEGORY(lcTileImages, "maps.tile_images", QtWarningMsg)

namespace {

// The future is taken by value so that it lives in the coroutine frame for as long as the wait
// lasts.
QCoro::Task<QImage> decoded(QFuture<QImage> future) { co_return co_await future; }

}  // namespace

QString tileUnavailableText(const TileKey& key) {
    return QStringLiteral("TileUnavailableException: ") + key.toString() +
           QStringLiteral(" 不在快取中，且無法下載");
}

QString tileUndecodableText(const TileKey& key) {
    return QStringLiteral("TileUnavailableException: ") + key.toString() + QStringLiteral(" does not decode as an image");
}

CachedTileProvider::CachedTileProvider(std::shared_ptr<const MapTileSource> source,
                                       std::shared_ptr<const GetMapTile> getMapTile, QObject* parent)
    : TileProvider(parent), _source(std::move(source)), _getMapTile(std::move(getMapTile)) {}

int CachedTileProvider::maxZoom() const { return _source->maxZoom(); }

// The returned task is dropped on purpose: a QCoro coroutine runs on after its Task is destroyed,
// and the answer comes by signal.
void CachedTileProvider::requestTile(const TileId& id) { load(id); }

QCoro::Task<void> CachedTileProvider::load(TileId id) {
    // The provider can be deleted during either co_await, so this guard is tested after both,
    // before a member or signal is used.
    QPointer<CachedTileProvider> self(this);
    const TileKey key{_source->id(), id.z, id.x, id.y};
    std::optional<QByteArray> bytes = co_await resolveTileBytes(_getMapTile, _source, key);
    if (!self) co_return;
    QImage image;
    const bool hadBytes = bytes.has_value();
    if (bytes) {
        // Decoded off the event loop: a double-resolution tile takes milliseconds.
        auto decode = [data = std::move(*bytes)] { return QImage::fromData(data); };
        // The closure owns the bytes, so the worker thread touches nothing of the provider. Bytes
        // that fromData cannot read give a null image, which is handled below together with
        // missing bytes.
        auto future = QtConcurrent::run(std::move(decode));
        image = co_await decoded(std::move(future));
        if (!self) co_return;
    }
    if (image.isNull()) {
        // Bytes that do not decode are not a missing tile: say which it was.
        qCDebug(lcTileImages).noquote() << (hadBytes ? tileUndecodableText(key) : tileUnavailableText(key));
        emit tileFailed(id);
        co_return;
    }
    emit tileLoaded(id, image);
}

}  // namespace kestrix
