#pragma once

#include "maps/map_layer.h"
#include "maps/tile_grid.h"

#include <vector>

namespace kestrix {

// The frame of a layer drawn from vector tiles. The layer works out which tiles the view
// needs (at the nearest whole zoom within the source's zooms, deeper views enlarging the
// deepest tiles) and leaves loading and drawing them to a subclass.
class VectorTileLayer : public MapLayer {
    Q_OBJECT

public:
    VectorTileLayer(int minZoom, int maxZoom, QObject* parent = nullptr);

    int minZoom() const { return m_minZoom; }
    int maxZoom() const { return m_maxZoom; }

    // Tiles wanted beyond the visible ones, on every side.
    void setMargin(int tiles);

    void paint(QPainter& painter, const MapViewport& viewport) final;

protected:
    // The set of tiles the view needs changed: the visible ones and the margin, nearest to the
    // middle first. Load what is missing and emit repaintNeeded() as tiles arrive.
    virtual void tilesNeeded(const std::vector<TileId>& tiles) = 0;

    // Draws the visible tiles. The painter is in the map frame (the camera's rotation already
    // applied), where each tile covers its `rect`; text that must stay upright turns back by
    // viewport.camera().rotation.
    virtual void paintTiles(QPainter& painter, const std::vector<VisibleTile>& tiles,
                            const MapViewport& viewport) = 0;

    void viewportChanged(const MapViewport& viewport) override;

private:
    int m_minZoom;
    int m_maxZoom;
    int m_margin = 1;
    std::vector<TileId> m_needed;  // sorted
};

}  // namespace kestrix
