#pragma once

#include "maps/map_viewport.h"
#include "maps/tile_id.h"

#include <QRectF>
#include <vector>

namespace kestrix {

// A tile as it lies on the view: its id (x wrapped into the world) and its square in the
// map frame (x not wrapped, so copies of the world east and west get their own squares).
struct VisibleTile {
    TileId id;
    QRectF rect;
};

namespace tile_grid {

// The tile zoom drawn at a view zoom: the nearest whole zoom, held within the source's
// native zooms; deeper views scale the deepest native tiles up.
int tileZoomFor(double zoom, int minNativeZoom, int maxNativeZoom);

// The tiles of `tileZoom` that cover the visible part of the map, grown by `margin` tiles on
// every side, nearest to the middle of the view first. Rows outside the world are left out.
std::vector<VisibleTile> cover(const MapViewport& viewport, int tileZoom, int margin);

// The square of a tile in the map frame.
QRectF tileRect(const MapViewport& viewport, const TileId& id);

}  // namespace tile_grid

}  // namespace kestrix
