#include "maps/raster_tile_layer.h"

#include "maps/web_mercator.h"

#include <QPainter>
#include <QWidget>
#include <cmath>

namespace kestrix {

namespace {

// Snaps a tile's square to whole device pixels so neighbours meet without seams.
QRectF snapped(const QRectF& rect) {
    return QRectF(QPointF(std::round(rect.left()), std::round(rect.top())),
                  QPointF(std::round(rect.right()), std::round(rect.bottom())));
}

constexpr int kAncestorLevels = 6;

// The kept turned tiles reach this far (logical pixels) past every edge of the view. Once a
// pan has moved them more than kTurnedShift off centre they are shifted back and only the
// strips that come into the margin are drawn; a pan past the margin in one frame draws all.
constexpr double kTurnedMargin = 192.0;
constexpr double kTurnedShift = 48.0;

}  // namespace

RasterTileLayer::RasterTileLayer(TileProvider* provider, QObject* parent)
    : MapLayer(parent), m_provider(provider) {
    if (provider == nullptr) {
        return;
    }
    if (provider->parent() == nullptr) {
        provider->setParent(this);
    }
    connect(provider, &TileProvider::tileLoaded, this, &RasterTileLayer::onTileLoaded);
    connect(provider, &TileProvider::tileFailed, this, &RasterTileLayer::onTileFailed);
}

void RasterTileLayer::setMargin(int tiles) {
    m_margin = std::max(0, tiles);
    if (isVisible() && !viewport().size().isEmpty()) {
        viewportChanged(viewport());
    }
}

void RasterTileLayer::setPlaceholderColor(const QColor& color) {
    m_placeholder = color;
    ++m_generation;
    emit repaintNeeded();
}

int RasterTileLayer::tileZoom(const MapViewport& viewport) const {
    return tile_grid::tileZoomFor(viewport.camera().zoom, m_provider->minZoom(), m_provider->maxZoom());
}

void RasterTileLayer::viewportChanged(const MapViewport& viewport) {
    if (m_provider == nullptr) {
        return;
    }
    const std::vector<VisibleTile> tiles = tile_grid::cover(viewport, tileZoom(viewport), m_margin);
    QSet<TileId> wanted;
    wanted.reserve(static_cast<qsizetype>(tiles.size()));
    for (const VisibleTile& tile : tiles) {
        wanted.insert(tile.id);
    }

    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (wanted.contains(*it)) {
            ++it;
            continue;
        }
        const TileId id = *it;
        it = m_pending.erase(it);
        m_provider->cancelTile(id);
    }
    // Failed tiles out of sight are forgotten so that they are tried again when they return.
    for (auto it = m_failed.begin(); it != m_failed.end();) {
        it = wanted.contains(*it) ? std::next(it) : m_failed.erase(it);
    }
    m_wanted = std::move(wanted);

    for (const VisibleTile& tile : tiles) {
        if (m_cache.contains(tile.id) || m_pending.contains(tile.id) || m_failed.contains(tile.id)) {
            continue;
        }
        m_pending.insert(tile.id);
        m_provider->requestTile(tile.id);
        if (m_provider == nullptr) {
            return;
        }
    }
}

void RasterTileLayer::visibilityChanged(bool visible) {
    if (!visible) {
        cancelAll();
        m_turned = QPixmap();
    }
}

void RasterTileLayer::cancelAll() {
    const QSet<TileId> pending = std::exchange(m_pending, {});
    m_wanted.clear();
    m_failed.clear();
    if (m_provider != nullptr) {
        for (const TileId& id : pending) {
            m_provider->cancelTile(id);
        }
    }
}

void RasterTileLayer::onTileLoaded(const TileId& id, const QImage& image) {
    m_pending.remove(id);
    if (image.isNull()) {
        onTileFailed(id);
        return;
    }
    const qreal dpr = host() != nullptr ? host()->devicePixelRatioF() : 1.0;
    const int side = static_cast<int>(std::lround(web_mercator::kTileSize * dpr));
    // Scaled once here, so that a view at a whole zoom draws tiles pixel for pixel.
    QImage fitted = image.width() > side || image.height() > side
                        ? image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        : image;
    if (fitted.format() != QImage::Format_RGB32 && fitted.format() != QImage::Format_ARGB32_Premultiplied) {
        fitted = fitted.convertToFormat(fitted.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(fitted));
    pixmap.setDevicePixelRatio(pixmap.width() / web_mercator::kTileSize);
    m_cache.insert(id, pixmap);
    m_scaled.remove(id);
    ++m_generation;
    m_failed.remove(id);
    if (m_wanted.contains(id)) {
        emit repaintNeeded();
    }
}

void RasterTileLayer::onTileFailed(const TileId& id) {
    m_pending.remove(id);
    if (m_wanted.contains(id)) {
        m_failed.insert(id);
        ++m_generation;  // its placeholder goes
        emit repaintNeeded();
    }
}

void RasterTileLayer::paint(QPainter& painter, const MapViewport& viewport) {
    if (m_provider == nullptr) {
        return;
    }
    const std::vector<VisibleTile> tiles = tile_grid::cover(viewport, tileZoom(viewport), 0);
    if (tiles.empty()) {
        return;
    }
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    if (viewport.camera().rotation == 0.0) {
        m_turned = QPixmap();
        painter.save();
        drawTiles(painter, viewport, tiles, dpr);
        painter.restore();
        return;
    }

    // Turned tiles cost a transformed draw of every pixel. A turned map mostly repaints for
    // what moves over it or for a pan, which at one zoom and rotation only shifts the tiles on
    // screen. So the turned tiles of a somewhat larger view are kept as one image that follows
    // the camera; they are drawn again only in the strips a pan brings in, or all of them when
    // the zoom, the rotation or a tile changes.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    const MapCamera& camera = viewport.camera();
    const TurnedKey key{camera.zoom, camera.rotation, viewport.size(), dpr, smooth, m_generation};
    const QSizeF outer = viewport.size() + QSizeF(2 * kTurnedMargin, 2 * kTurnedMargin);
    bool kept = !m_turned.isNull() && key == m_turnedKey;
    if (kept) {
        const QPointF off = viewport.toScreen(m_turnedCamera.center) - viewport.viewCenter();
        if (std::abs(off.x()) >= kTurnedMargin || std::abs(off.y()) >= kTurnedMargin) {
            kept = false;
        } else if (std::abs(off.x()) > kTurnedShift || std::abs(off.y()) > kTurnedShift) {
            // The tiles move with the map: by as much as the image's centre moved off the
            // middle of the view.
            shiftTurned(viewport, QPoint(static_cast<int>(std::lround(off.x() * dpr)),
                                         static_cast<int>(std::lround(off.y() * dpr))));
        }
    }
    if (!kept) {
        m_turned = QPixmap((outer * dpr).toSize());
        m_turned.setDevicePixelRatio(dpr);
        m_turnedKey = key;
        m_turnedCamera = camera;
        drawTurned(MapViewport(camera, outer), QRectF(QPointF(0, 0), outer));
    }
    const QPointF centre = viewport.toScreen(m_turnedCamera.center);
    // Whole device pixels: the kept image is copied, not resampled.
    const QPointF topLeft(std::round((centre.x() - outer.width() / 2) * dpr) / dpr,
                          std::round((centre.y() - outer.height() / 2) * dpr) / dpr);
    painter.drawPixmap(topLeft, m_turned);
}

void RasterTileLayer::drawTurned(const MapViewport& wide, const QRectF& clip) {
    QPainter turned(&m_turned);
    turned.setClipRect(clip);
    turned.setCompositionMode(QPainter::CompositionMode_Source);
    turned.fillRect(clip, Qt::transparent);
    turned.setCompositionMode(QPainter::CompositionMode_SourceOver);
    turned.setRenderHint(QPainter::SmoothPixmapTransform, m_turnedKey.smooth);
    turned.setTransform(wide.mapFrameTransform());
    drawTiles(turned, wide, tile_grid::cover(wide, tileZoom(wide), 0), m_turnedKey.dpr);
}

void RasterTileLayer::shiftTurned(const MapViewport& viewport, const QPoint& move) {
    // The kept tiles move by whole device pixels within the image (`move`), so that the image's
    // centre comes (nearly) back to the middle of the view.
    const qreal dpr = m_turnedKey.dpr;
    const QSizeF outer = viewport.size() + QSizeF(2 * kTurnedMargin, 2 * kTurnedMargin);
    const MapViewport before(m_turnedCamera, outer);
    const QPointF by = QPointF(move) / dpr;
    m_turnedCamera.center = before.toCoordinate(before.viewCenter() - by);

    QPixmap moved(m_turned.size());
    moved.setDevicePixelRatio(dpr);
    {
        QPainter copy(&moved);
        copy.setCompositionMode(QPainter::CompositionMode_Source);
        copy.drawPixmap(by, m_turned);
    }
    m_turned = std::move(moved);

    // The strips the move uncovered: whole columns first, then the rest of the rows, so that
    // no pixel is drawn twice.
    const MapViewport wide(m_turnedCamera, outer);
    QRectF rest(QPointF(0, 0), outer);
    if (by.x() > 0) {
        drawTurned(wide, QRectF(0, 0, by.x(), outer.height()));
        rest.setLeft(by.x());
    } else if (by.x() < 0) {
        drawTurned(wide, QRectF(outer.width() + by.x(), 0, -by.x(), outer.height()));
        rest.setRight(outer.width() + by.x());
    }
    if (by.y() > 0) {
        drawTurned(wide, QRectF(rest.left(), 0, rest.width(), by.y()));
    } else if (by.y() < 0) {
        drawTurned(wide, QRectF(rest.left(), outer.height() + by.y(), rest.width(), -by.y()));
    }
}

void RasterTileLayer::drawTiles(QPainter& painter, const MapViewport& viewport,
                                const std::vector<VisibleTile>& tiles, qreal dpr) {
    const bool rotated = viewport.camera().rotation != 0.0;
    // Between whole zooms tiles are drawn scaled. Scaling every frame is slow, so once the
    // zoom stays put (a pan at a fractional zoom), scaled copies are made once and blitted.
    const bool settled = viewport.camera().zoom == m_scaledZoom && dpr == m_scaledDpr && !rotated;
    if (!settled) {
        m_scaled.clear();
    }
    m_scaledZoom = viewport.camera().zoom;
    m_scaledDpr = dpr;
    QSet<TileId> drawnScaled;

    for (const VisibleTile& tile : tiles) {
        const QRectF rect = rotated ? tile.rect : snapped(tile.rect);
        if (const QPixmap* pixmap = m_cache.find(tile.id)) {
            const QSizeF logical = QSizeF(pixmap->size()) / pixmap->devicePixelRatio();
            if (!rotated && logical == rect.size()) {
                painter.drawPixmap(rect.topLeft(), *pixmap);
            } else if (settled) {
                const QSize device = (rect.size() * dpr).toSize();
                QPixmap& scaled = m_scaled[tile.id];
                if (scaled.size() != device) {
                    scaled = pixmap->scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    scaled.setDevicePixelRatio(dpr);
                }
                drawnScaled.insert(tile.id);
                painter.drawPixmap(rect.topLeft(), scaled);
            } else {
                // Smooth or not as the view asks: it draws fast while a gesture runs.
                painter.drawPixmap(rect, *pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap->size())));
            }
            continue;
        }
        if (m_failed.contains(tile.id)) {
            continue;
        }
        if (drawFromAncestor(painter, tile.id, rect)) {
            continue;
        }
        if (drawFromChildren(painter, tile.id, rect)) {
            continue;
        }
        drawPlaceholder(painter, rect);
    }
    // Scaled copies live only while their tiles are in view.
    for (auto it = m_scaled.begin(); it != m_scaled.end();) {
        it = drawnScaled.contains(it.key()) ? std::next(it) : m_scaled.erase(it);
    }
}

bool RasterTileLayer::coversView(const MapViewport& viewport) {
    if (m_provider == nullptr || viewport.camera().rotation != 0.0) {
        return false;
    }
    // The world must reach past every edge of the view, and every tile there be loaded and
    // without transparency.
    const QRectF world(viewport.mapFrameOrigin(), QSizeF(viewport.worldSize(), viewport.worldSize()));
    if (!world.contains(QRectF(QPointF(0, 0), viewport.size()))) {
        return false;
    }
    for (const VisibleTile& tile : tile_grid::cover(viewport, tileZoom(viewport), 0)) {
        const QPixmap* pixmap = m_cache.find(tile.id);
        if (pixmap == nullptr || pixmap->hasAlphaChannel()) {
            return false;
        }
    }
    return true;
}

bool RasterTileLayer::drawFromAncestor(QPainter& painter, const TileId& id, const QRectF& rect) {
    TileId ancestor = id;
    for (int level = 1; level <= kAncestorLevels && ancestor.z > m_provider->minZoom(); ++level) {
        ancestor = ancestor.parent();
        const QPixmap* pixmap = m_cache.find(ancestor);
        if (pixmap == nullptr) {
            continue;
        }
        const double part = pixmap->width() / std::exp2(level);
        const QRectF source((id.x - (ancestor.x << level)) * part, (id.y - (ancestor.y << level)) * part,
                            part, part);
        painter.drawPixmap(rect, *pixmap, source);
        return true;
    }
    return false;
}

bool RasterTileLayer::drawFromChildren(QPainter& painter, const TileId& id, const QRectF& rect) {
    if (id.z >= m_provider->maxZoom()) {
        return false;
    }
    bool any = false;
    const QSizeF half = rect.size() / 2.0;
    for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            const TileId child{id.z + 1, id.x * 2 + dx, id.y * 2 + dy};
            const QPixmap* pixmap = m_cache.find(child);
            const QRectF quarter(rect.topLeft() + QPointF(dx * half.width(), dy * half.height()), half);
            if (pixmap == nullptr) {
                continue;
            }
            if (!any) {
                drawPlaceholder(painter, rect);
                any = true;
            }
            painter.drawPixmap(quarter, *pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap->size())));
        }
    }
    return any;
}

void RasterTileLayer::drawPlaceholder(QPainter& painter, const QRectF& rect) {
    if (!m_placeholder.isValid()) {
        return;
    }
    painter.fillRect(rect, m_placeholder);
}

}  // namespace kestrix
