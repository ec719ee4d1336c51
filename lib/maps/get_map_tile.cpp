#include "maps/get_map_tile.h"

namespace kestrix {

QCoro::Task<Result<TileBytes>> GetMapTile::operator()(GetMapTileParams params) const {
    return _repository->getTile(std::move(params.source), std::move(params.key));
}

QCoro::Task<std::optional<QByteArray>> resolveTileBytes(std::shared_ptr<const GetMapTile> getMapTile,
                                                        std::shared_ptr<const MapTileSource> source, TileKey key) {
    Result<TileBytes> result = co_await (*getMapTile)(GetMapTileParams{std::move(source), std::move(key)});
    if (!result) co_return std::nullopt;
    co_return std::move(result->bytes);
}

}  // namespace kestrix
