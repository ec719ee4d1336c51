#pragma once

#include <QImage>

#include "maps/mvt_tile.h"
#include "maps/street_style.h"

namespace kestrix {

// Draws one vector tile with the street style into an image of `size` pixels a side; widths
// and text sizes are logical pixels of the 256-pixel square the map shows the tile in (a
// 512-pixel image stays sharp on a high-density screen). `window` is the part of the tile drawn,
// as fractions of its side: a deeper zoom than the archive has is drawn from a part of its
// deepest tile. Safe on any thread.
QImage renderStreetTile(const MvtTile& tile, const StreetStyle& style, int zoom, int size = 512,
                        const QRectF& window = QRectF(0, 0, 1, 1));

}  // namespace kestrix
