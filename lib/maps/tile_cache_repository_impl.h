#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QDateTime>

#include "maps/tile_cache_local_data_source.h"
#include "maps/tile_cache_repository.h"
#include "maps/tile_remote_data_source.h"

namespace kestrix {

// A tile younger than the maximum age comes from disk without a request; an older or missing
// one is downloaded and stored; when the download fails an older copy is served instead.
class TileCacheRepositoryImpl : public TileCacheRepository {
  public:
    static constexpr std::chrono::seconds kDefaultMaxAge{43200};  // 12 h

    TileCacheRepositoryImpl(
        std::shared_ptr<TileCacheLocalDataSource> local, std::shared_ptr<TileRemoteDataSource> remote,
        std::chrono::seconds maxAge = kDefaultMaxAge,
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); });

    QCoro::Task<Result<TileBytes>> getTile(std::shared_ptr<const MapTileSource> source, TileKey key) override;

  private:
    std::shared_ptr<TileCacheLocalDataSource> _local;
    std::shared_ptr<TileRemoteDataSource> _remote;
    std::chrono::seconds _maxAge;
    std::function<QDateTime()> _now;
};

}  // namespace kestrix
