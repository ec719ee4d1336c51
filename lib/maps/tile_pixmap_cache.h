#pragma once

#include "maps/tile_id.h"

#include <QCache>
#include <QPixmap>

namespace kestrix {

// The decoded tiles of one layer, bounded by memory; the least recently drawn go first.
class TilePixmapCache {
public:
    explicit TilePixmapCache(qint64 maxBytes = kDefaultMaxBytes);

    // Enough for a full-HD view with its margin on a double-density screen, and the zoom
    // levels next to it.
    static constexpr qint64 kDefaultMaxBytes = 192LL * 1024 * 1024;

    void setMaxBytes(qint64 bytes);
    qint64 maxBytes() const;

    void insert(const TileId& id, const QPixmap& pixmap);
    // Marks the tile as just used. The pointer is valid until the next insert.
    const QPixmap* find(const TileId& id);
    bool contains(const TileId& id) const { return m_cache.contains(id); }
    qsizetype count() const { return m_cache.count(); }
    void clear() { m_cache.clear(); }

private:
    // QCache counts cost in int: kibibytes keep a large cache within range.
    QCache<TileId, QPixmap> m_cache;
};

}  // namespace kestrix
