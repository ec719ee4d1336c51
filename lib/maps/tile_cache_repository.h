#pragma once

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "maps/map_tile_source.h"

namespace kestrix {

// A tile's encoded image.
struct TileBytes {
    QByteArray bytes;
};

// Raster tiles through the disk cache.
class TileCacheRepository {
  public:
    virtual ~TileCacheRepository() = default;
    // The tile's bytes, or a Tile failure when it is neither cached nor downloadable.
    virtual QCoro::Task<Result<TileBytes>> getTile(std::shared_ptr<const MapTileSource> source,
                                                   TileKey key) = 0;
};

}  // namespace kestrix
