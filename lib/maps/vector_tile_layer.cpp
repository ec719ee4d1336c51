/*
 * Tracks which vector tiles a view needs and prepares the painter for drawing them.
 * viewportChanged computes the tiles with the margin and calls the subclass's tilesNeeded only
 * when the set differs from the last one. paint works out the visible tiles afresh and passes them
 * to paintTiles.
 */
#include "maps/vector_tile_layer.h"

#include <QPainter>
#include <algorithm>
#include <tuple>

namespace kestrix {

VectorTileLayer::VectorTileLayer(int minZoom, int maxZoom, QObject* parent)
    : MapLayer(parent), m_minZoom(minZoom), m_maxZoom(std::max(minZoom, maxZoom)) {}

void VectorTileLayer::setMargin(int tiles) {
    m_margin = std::max(0, tiles);
    // A hidden or sizeless layer picks up the new margin at its next viewportChanged.
    if (isVisible() && !viewport().size().isEmpty()) {
        viewportChanged(viewport());
    }
}

void VectorTileLayer::viewportChanged(const MapViewport& viewport) {
    const int zoom = tile_grid::tileZoomFor(viewport.camera().zoom, m_minZoom, m_maxZoom);
    std::vector<TileId> needed;
    for (const VisibleTile& tile : tile_grid::cover(viewport, zoom, m_margin)) {
        // When the view is wider than the world, copies of a tile share one wrapped id, which
        // needs loading only once.
        if (std::find(needed.begin(), needed.end(), tile.id) == needed.end()) {
            needed.push_back(tile.id);
        }
    }
    // Only a change of the set matters, not of the order a small pan brings.
    std::vector<TileId> sorted = needed;
    std::sort(sorted.begin(), sorted.end(), [](const TileId& a, const TileId& b) {
        return std::tie(a.z, a.x, a.y) < std::tie(b.z, b.x, b.y);
    });
    if (sorted == m_needed) {
        return;
    }
    // Stored sorted for the comparison above, while the subclass gets the order nearest to the
    // middle.
    m_needed = std::move(sorted);
    tilesNeeded(needed);
}

void VectorTileLayer::paint(QPainter& painter, const MapViewport& viewport) {
    const int zoom = tile_grid::tileZoomFor(viewport.camera().zoom, m_minZoom, m_maxZoom);
    const std::vector<VisibleTile> tiles = tile_grid::cover(viewport, zoom, 0);
    if (tiles.empty()) {
        return;
    }
    painter.save();
    // Combined with the painter's current transform, not replacing it; restore undoes it after
    // drawing.
    painter.setTransform(viewport.mapFrameTransform(), true);
    paintTiles(painter, tiles, viewport);
    painter.restore();
}

}  // namespace kestrix
