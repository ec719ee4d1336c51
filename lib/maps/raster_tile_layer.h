#pragma once

#include "maps/map_layer.h"
#include "maps/tile_grid.h"
#include "maps/tile_pixmap_cache.h"
#include "maps/tile_provider.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <vector>

namespace kestrix {

// A layer of raster tiles from a TileProvider. It asks only for the tiles that cover the view
// and a margin around it, nearest first, and draws from decoded pixmaps kept in memory, so a
// pan repaints without decoding. A tile still loading shows the nearest loaded tile above or
// below it, else a placeholder; a failed tile shows nothing and is asked again once it has
// left the view and its margin and comes back. Tiles drawn scaled or turned are sampled as
// the painter's SmoothPixmapTransform hint asks.
class RasterTileLayer : public MapLayer {
    Q_OBJECT

public:
    // The layer takes the provider as a child unless it already has a parent.
    explicit RasterTileLayer(TileProvider* provider, QObject* parent = nullptr);

    TileProvider* provider() const { return m_provider; }

    // Tiles asked for beyond the visible ones, on every side.
    int margin() const { return m_margin; }
    void setMargin(int tiles);

    void setCacheLimit(qint64 bytes) { m_cache.setMaxBytes(bytes); }
    qsizetype cachedTileCount() const { return m_cache.count(); }
    bool isCached(const TileId& id) const { return m_cache.contains(id); }

    // Drawn where a tile is still loading and nothing nearby is loaded; an invalid colour
    // draws nothing.
    void setPlaceholderColor(const QColor& color);

    void paint(QPainter& painter, const MapViewport& viewport) override;
    bool coversView(const MapViewport& viewport) override;

protected:
    void viewportChanged(const MapViewport& viewport) override;
    void visibilityChanged(bool visible) override;

private:
    // What the kept turned tiles depend on besides where the camera stands: a pan at the same
    // zoom and rotation only shifts them on screen.
    struct TurnedKey {
        double zoom = -1.0;
        double rotation = 0.0;
        QSizeF size;
        qreal dpr = 0.0;
        bool smooth = false;
        quint64 generation = 0;
        bool operator==(const TurnedKey&) const = default;
    };

    void drawTiles(QPainter& painter, const MapViewport& viewport, const std::vector<VisibleTile>& tiles,
                   qreal dpr);
    void onTileLoaded(const TileId& id, const QImage& image);
    void onTileFailed(const TileId& id);
    int tileZoom(const MapViewport& viewport) const;
    bool drawFromAncestor(QPainter& painter, const TileId& id, const QRectF& rect);
    bool drawFromChildren(QPainter& painter, const TileId& id, const QRectF& rect);
    void drawPlaceholder(QPainter& painter, const QRectF& rect);
    void cancelAll();
    void drawTurned(const MapViewport& wide, const QRectF& clip);
    void shiftTurned(const MapViewport& viewport, const QPoint& move);

    QPointer<TileProvider> m_provider;
    TilePixmapCache m_cache;
    int m_margin = 1;
    QColor m_placeholder{0xD6, 0xD6, 0xD6};
    QSet<TileId> m_wanted;
    QSet<TileId> m_pending;
    QSet<TileId> m_failed;
    QHash<TileId, QPixmap> m_scaled;
    double m_scaledZoom = -1.0;
    qreal m_scaledDpr = 0.0;
    // Bumped whenever what the tiles look like changes.
    quint64 m_generation = 0;
    // The turned tiles of a view larger than the screen by a margin on every side, and the
    // camera they were drawn with.
    QPixmap m_turned;
    TurnedKey m_turnedKey;
    MapCamera m_turnedCamera;
};

}  // namespace kestrix
