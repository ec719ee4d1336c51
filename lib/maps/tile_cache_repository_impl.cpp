#include "maps/tile_cache_repository_impl.h"

#include <QLoggingCategory>
#include <exception>
#include <optional>

#include "maps/tile_image_check.h"

namespace kestrix {

Q_LOGGING_CATEGORY(lcTileCache, "maps.tiles", QtWarningMsg)

TileCacheRepositoryImpl::TileCacheRepositoryImpl(std::shared_ptr<TileCacheLocalDataSource> local,
                                                 std::shared_ptr<TileRemoteDataSource> remote,
                                                 std::chrono::seconds maxAge, std::function<QDateTime()> now)
    : _local(std::move(local)), _remote(std::move(remote)), _maxAge(maxAge), _now(std::move(now)) {}

QCoro::Task<Result<TileBytes>> TileCacheRepositoryImpl::getTile(std::shared_ptr<const MapTileSource> source,
                                                                TileKey key) {
    std::optional<CachedTile> cached;
    try {
        cached = co_await _local->read(key);
    } catch (const std::exception& error) {
        qCDebug(lcTileCache) << "Reading" << key.toString() << "from the cache failed:" << error.what();
    }
    // Bytes that are no image (left by an older version) are no copy worth keeping.
    if (cached && !tileBytesLookLikeImage(cached->bytes)) {
        qCDebug(lcTileCache) << "Cached" << key.toString() << "is not an image";
        cached.reset();
    }
    // A modification time in the future counts as fresh.
    if (cached && cached->modified.secsTo(_now()) < _maxAge.count()) {
        co_return TileBytes{cached->bytes};
    }

    QByteArray bytes;
    std::optional<QString> failure;
    try {
        bytes = co_await _remote->fetch(source->tileUri(key));
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // A 200 answer that is no image (a captive portal's page, a cut-off body) is a failed
    // download: it must not replace a good copy nor count as fresh.
    if (!failure && !co_await tileBytesDecode(bytes)) failure = QStringLiteral("Tile response is not an image");
    if (failure) {
        // A stale tile beats no tile.
        if (cached) co_return TileBytes{cached->bytes};
        co_return fail(Failure::tile(key.toString() + QStringLiteral(" 不在快取中，且無法下載：") + *failure));
    }
    try {
        co_await _local->write(key, bytes);
    } catch (const std::exception& error) {
        qCDebug(lcTileCache) << "Storing" << key.toString() << "failed:" << error.what();
    }
    co_return TileBytes{bytes};
}

}  // namespace kestrix
