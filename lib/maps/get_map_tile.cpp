/*
 * Fetches one tile through the repository, and offers a coroutine that reduces the result to its
 * bytes or nothing.
 */
#include "maps/get_map_tile.h"

namespace kestrix {

QCoro::Task<Result<TileBytes>> GetMapTile::operator()(GetMapTileParams params) const {
    return _repository->getTile(std::move(params.source), std::move(params.key));
}

// The parameters are taken by value because the coroutine may suspend, and references could dangle
// by then.
QCoro::Task<std::optional<QByteArray>> resolveTileBytes(std::shared_ptr<const GetMapTile> getMapTile,
                                                        std::shared_ptr<const MapTileSource> source,
                                                        TileKey key) {
    // Named first: GCC 12 destroys a brace-initialised temporary of a co_await expression twice.
    GetMapTileParams params{std::move(source), std::move(key)};
    QCoro::Task<Result<TileBytes>> task = (*getMapTile)(std::move(params));
    Result<TileBytes> result = co_await std::move(task);
    // The error is dropped here, so the caller cannot tell why there is no tile.
    if (!result) co_return std::nullopt;
    co_return std::move(result->bytes);
}

}  // namespace kestrix
