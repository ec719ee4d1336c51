#pragma once

#include <QHash>
#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "maps/get_map_tile.h"
#include "maps/map_tile_source.h"
#include "maps/tile_provider.h"

namespace kestrix {

// The tile provider of a raster source through the disk cache. A tile that is neither cached
// nor downloadable, or whose bytes do not decode, is answered as failed and not remembered, so
// it is asked for again when it comes back into view.
class CachedTileProvider : public TileProvider {
    Q_OBJECT

  public:
    CachedTileProvider(std::shared_ptr<const MapTileSource> source,
                       std::shared_ptr<const GetMapTile> getMapTile, QObject* parent = nullptr);

    const std::shared_ptr<const MapTileSource>& source() const { return _source; }
    // Headers a layer may add; the fetcher does not use them.
    QHash<QString, QString>& headers() { return _headers; }

    int maxZoom() const override;
    void requestTile(const TileId& id) override;

  private:
    QCoro::Task<void> load(TileId id);

    std::shared_ptr<const MapTileSource> _source;
    std::shared_ptr<const GetMapTile> _getMapTile;
    QHash<QString, QString> _headers;
};

// "TileUnavailableException: <key> 不在快取中，且無法下載": why a tile shows no image.
QString tileUnavailableText(const TileKey& key);
// The log line for a tile whose bytes were there but do not decode as an image.
QString tileUndecodableText(const TileKey& key);

}  // namespace kestrix
