/*
 * Keeps tile pixmaps in a QCache whose costs and limit are both counted in KiB.
 */
#include "maps/tile_pixmap_cache.h"

#include <algorithm>

namespace kestrix {

namespace {

qsizetype costOf(const QPixmap& pixmap) {
    const qint64 bytes = static_cast<qint64>(pixmap.width()) * pixmap.height() * pixmap.depth() / 8;
    // A 256 × 256 pixmap at 32 bits costs 256; tiny ones still cost 1, so none is free.
    return static_cast<qsizetype>(std::max<qint64>(1, bytes / 1024));
}

}  // namespace

TilePixmapCache::TilePixmapCache(qint64 maxBytes) { setMaxBytes(maxBytes); }

void TilePixmapCache::setMaxBytes(qint64 bytes) {
    m_cache.setMaxCost(static_cast<qsizetype>(std::max<qint64>(1, bytes / 1024)));
}

qint64 TilePixmapCache::maxBytes() const { return static_cast<qint64>(m_cache.maxCost()) * 1024; }

void TilePixmapCache::insert(const TileId& id, const QPixmap& pixmap) {
    // The cache owns this copy and deletes it at once if its cost exceeds the whole limit.
    m_cache.insert(id, new QPixmap(pixmap), costOf(pixmap));
}

const QPixmap* TilePixmapCache::find(const TileId& id) { return m_cache.object(id); }

}  // namespace kestrix
