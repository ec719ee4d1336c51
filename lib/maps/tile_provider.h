#pragma once

#include "maps/tile_id.h"

#include <QImage>
#include <QObject>

namespace kestrix {

// Where a raster tile layer gets its tile images. Loading is asynchronous: requestTile starts
// it and the provider answers later with tileLoaded or tileFailed (answering before
// requestTile returns is allowed too). Each request is answered at most once; a cancelled
// request needs no answer, and an answer after cancelTile is still welcome.
class TileProvider : public QObject {
    Q_OBJECT

public:
    explicit TileProvider(QObject* parent = nullptr);

    // The zoom levels the source has images for; deeper views scale the deepest ones up.
    virtual int minZoom() const { return 0; }
    virtual int maxZoom() const = 0;

    virtual void requestTile(const TileId& id) = 0;
    // The tile left the view before it came; the provider may stop loading it.
    virtual void cancelTile(const TileId& id);

signals:
    // The image may be of any size (a 512-pixel image for a 256-pixel tile is sharper on a
    // high-density screen); it is scaled to the tile's square.
    void tileLoaded(const kestrix::TileId& id, const QImage& image);
    void tileFailed(const kestrix::TileId& id);
};

}  // namespace kestrix
