/*
 * Works out which map tiles lie under a view and where each is drawn. A caller turns the
 * fractional view zoom into a whole one with tileZoomFor and hands it to cover, which lists the
 * tiles as squares in the map frame. Both cover and tileRect measure from mapFrameOrigin, so their
 * squares line up.
 */
#include "maps/tile_grid.h"

#include <algorithm>
#include <cmath>

namespace kestrix::tile_grid {

int tileZoomFor(double zoom, int minNativeZoom, int maxNativeZoom) {
    const int rounded = static_cast<int>(std::lround(zoom));
    // std::clamp needs a low bound no greater than its high one, so a reversed pair collapses to
    // the minimum.
    return std::clamp(rounded, minNativeZoom, std::max(minNativeZoom, maxNativeZoom));
}

QRectF tileRect(const MapViewport& viewport, const TileId& id) {
    const double span = viewport.worldSize() / std::exp2(id.z);
    const QPointF origin = viewport.mapFrameOrigin();
    return QRectF(origin.x() + id.x * span, origin.y() + id.y * span, span, span);
}

std::vector<VisibleTile> cover(const MapViewport& viewport, int tileZoom, int margin) {
    std::vector<VisibleTile> tiles;
    // Up to zoom 30 the tile indices still fit the int fields of TileId.
    if (viewport.size().isEmpty() || tileZoom < 0 || tileZoom > 30) {
        return tiles;
    }
    const long long count = 1LL << tileZoom;
    const double span = viewport.worldSize() / static_cast<double>(count);
    // Relative to the world's corner, so that dividing by span gives tile indices.
    const QRectF visible = viewport.visibleMapFrame().translated(-viewport.mapFrameOrigin());

    // A tile whose edge only touches the visible area is not needed.
    const long long firstX = static_cast<long long>(std::floor(visible.left() / span)) - margin;
    // With span 256 and a right edge at 512, ceil gives 2 and the last column is 1 before the
    // margin.
    const long long lastX = static_cast<long long>(std::ceil(visible.right() / span)) - 1 + margin;
    const long long firstY = std::max(0LL, static_cast<long long>(std::floor(visible.top() / span)) - margin);
    const long long lastY =
        std::min(count - 1, static_cast<long long>(std::ceil(visible.bottom() / span)) - 1 + margin);
    // A source whose shallowest zoom is far deeper than the view would need thousands of
    // specks; draw nothing rather than stall.
    constexpr long long kMostTiles = 4096;
    if (lastX < firstX || lastY < firstY || (lastX - firstX + 1) * (lastY - firstY + 1) > kMostTiles) {
        return tiles;
    }

    const QPointF origin = viewport.mapFrameOrigin();
    tiles.reserve(static_cast<size_t>((lastX - firstX + 1) * (lastY - firstY + 1)));
    for (long long y = firstY; y <= lastY; ++y) {
        for (long long x = firstX; x <= lastX; ++x) {
            // C++ remainders keep the sign: at count 4, x = -1 gives -1, then 3, the world's
            // easternmost column.
            const long long wrapped = ((x % count) + count) % count;
            tiles.push_back(VisibleTile{TileId{tileZoom, static_cast<int>(wrapped), static_cast<int>(y)},
                                        QRectF(origin.x() + static_cast<double>(x) * span,
                                               origin.y() + static_cast<double>(y) * span, span, span)});
        }
    }

    const QPointF middle = viewport.viewCenter();
    auto distance = [&middle](const VisibleTile& t) {
        const QPointF d = t.rect.center() - middle;
        return d.x() * d.x() + d.y() * d.y();
    };
    // Tiles equally far from the middle keep their row order.
    std::stable_sort(tiles.begin(), tiles.end(), [&distance](const VisibleTile& a, const VisibleTile& b) {
        return distance(a) < distance(b);
    });
    return tiles;
}

}  // namespace kestrix::tile_grid
