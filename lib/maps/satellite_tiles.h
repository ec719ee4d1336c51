#pragma once

#include <memory>

#include "maps/get_map_tile.h"
#include "maps/map_tile_source.h"

namespace kestrix {

// What a map needs to draw the satellite base map: the one raster source and the tile use case.
struct SatelliteTiles {
    std::shared_ptr<const MapTileSource> source;
    std::shared_ptr<const GetMapTile> getMapTile;
};

}  // namespace kestrix
