/*
 * Draws street map images from an archive of vector tiles. requestTile queues a job on the
 * provider's own thread pool; the job reads the bytes through VectorTileArchiveProvider, decodes
 * them and renders an image. The answer is then posted to the application's thread, where
 * tileLoaded or tileFailed is emitted. buildOfflineStreetMapLayer joins such a provider to a
 * raster layer.
 */
#include "maps/vector_tile_archive_provider.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "maps/raster_tile_layer.h"
#include "maps/street_tile_renderer.h"

namespace kestrix {

Q_LOGGING_CATEGORY(lcStreetTiles, "maps.street_tiles", QtWarningMsg)

QByteArray VectorTileArchiveProvider::provide(const TileId& tile) const {
    std::optional<QByteArray> bytes = _archive->tile(tile.z, tile.x, tile.y);
    if (!bytes) throw TileProviderError("no tile at " + tile.toString().toStdString(), 404);
    return *bytes;
}

StreetTileImageProvider::StreetTileImageProvider(std::shared_ptr<const VectorTileArchiveProvider> tiles,
                                                 std::shared_ptr<const StreetStyle> style, QObject* parent)
    : TileProvider(parent), _tiles(std::move(tiles)), _style(std::move(style)) {
    // Half the cores, from 1 to 4: a single core gives 0, raised to 1, and 16 cores give 8, held
    // at 4.
    _pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
}

StreetTileImageProvider::~StreetTileImageProvider() {
    // Drops the jobs not yet started, which then get no answer, and waits for the running ones.
    _pool.clear();
    _pool.waitForDone();
}

void StreetTileImageProvider::requestTile(const TileId& id) {
    QPointer<StreetTileImageProvider> self(this);
    // The job holds its own shares of the archive and style and does not touch the provider
    // itself; self is only passed on to the posted answer.
    _pool.start([self, id, tiles = _tiles, style = _style] {
        QImage image;
        try {
            // Deeper than the archive: a part of its deepest tile, drawn at this zoom.
            const int depth = std::max(0, id.z - tiles->maximumZoom());
            // With an archive down to zoom 14, tile 16/5/6 has depth 2 and source 14/1/1. Its
            // window starts at (5 - 4) × 0.25 = 0.25 across and (6 - 4) × 0.25 = 0.5 down, 0.25
            // wide and high.
            const TileId source{id.z - depth, id.x >> depth, id.y >> depth};
            const double part = 1.0 / double(1 << depth);
            const QRectF window((id.x - (source.x << depth)) * part, (id.y - (source.y << depth)) * part, part, part);
            const QByteArray bytes = tiles->provide(source);
            const MvtTile tile = decodeMvtTile(std::string_view(bytes.constData(), std::size_t(bytes.size())));
            image = renderStreetTile(tile, *style, id.z, kImageSize, window);
        } catch (const TileProviderError&) {
            // No tile there: nothing to draw.
        } catch (const std::exception& error) {
            qCWarning(lcStreetTiles) << "street tile" << id.toString() << "not drawn:" << error.what();
        }
        // Posted to the application object, which does not depend on the provider's lifetime; self
        // is tested there because the provider may be gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, id, image] {
                if (!self) return;
                if (image.isNull()) {
                    emit self->tileFailed(id);
                } else {
                    emit self->tileLoaded(id, image);
                }
            },
            Qt::QueuedConnection);
    });
}

RasterTileLayer* buildOfflineStreetMapLayer(std::shared_ptr<const VectorTileArchiveProvider> tiles,
                                            std::shared_ptr<const StreetStyle> style, QObject* parent) {
    auto* layer = new RasterTileLayer(new StreetTileImageProvider(std::move(tiles), std::move(style)), parent);
    layer->setObjectName(QStringLiteral("offline-street-map-raster"));
    return layer;
}

}  // namespace kestrix
