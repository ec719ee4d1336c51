#include "maps/map_tile_layer.h"

#include "maps/tile_remote_data_source.h"

namespace kestrix {

RasterTileLayer* buildMapTileLayer(const std::shared_ptr<const MapTileSource>& source,
                                   CachedTileProvider* provider, QObject* parent) {
    Q_UNUSED(source);  // the provider carries the same source and its maximum zoom
    provider->headers().insert(QStringLiteral("User-Agent"), TileRemoteDataSource::defaultUserAgent());
    auto* layer = new RasterTileLayer(provider, parent);
    layer->setObjectName(QStringLiteral("satellite-tiles"));
    return layer;
}

}  // namespace kestrix
