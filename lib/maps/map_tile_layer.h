#pragma once

#include <memory>

#include "maps/cached_tile_provider.h"
#include "maps/raster_tile_layer.h"

namespace kestrix {

// The satellite raster layer: native tiles up to the source's deepest zoom (deeper views scale
// them up), 256-pixel tiles from zoom 0; failed tiles are asked again once they were out of
// view. The layer takes the provider as its child when it has no parent.
RasterTileLayer* buildMapTileLayer(const std::shared_ptr<const MapTileSource>& source,
                                   CachedTileProvider* provider, QObject* parent = nullptr);

}  // namespace kestrix
