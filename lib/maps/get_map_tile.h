#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "maps/tile_cache_repository.h"

namespace kestrix {

struct GetMapTileParams {
    std::shared_ptr<const MapTileSource> source;
    TileKey key;
};

// One tile of a raster source, through the disk cache.
class GetMapTile {
  public:
    explicit GetMapTile(std::shared_ptr<TileCacheRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<Result<TileBytes>> operator()(GetMapTileParams params) const;

  private:
    std::shared_ptr<TileCacheRepository> _repository;
};

// The tile's bytes, or none when it cannot be had.
QCoro::Task<std::optional<QByteArray>> resolveTileBytes(std::shared_ptr<const GetMapTile> getMapTile,
                                                        std::shared_ptr<const MapTileSource> source,
                                                        TileKey key);

}  // namespace kestrix
