#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QThreadPool>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "maps/map_tile_source.h"

namespace kestrix {

// A tile as the cache holds it, with the time it was downloaded (its file's modification time).
struct CachedTile {
    QByteArray bytes;
    QDateTime modified;
};

// The cache folder could not be listed, or a tile could not be stored.
class TileCacheError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The tiles on disk: <folder>/<source id>/<z>/<x>/<y>.tile, bounded in size. Sizes and last-use
// times are kept in memory, from one listing of the folder per process (which also deletes the
// temporary files of writes that never finished). A write that takes the total above the bound
// deletes the least recently used tiles down to 90 % of it, never the tile just written.
// All file work runs on one worker thread of its own, one operation at a time in the order
// asked; the index lives on that thread.
class TileCacheLocalDataSource {
  public:
    static constexpr qint64 kDefaultMaxBytes = 1073741824;  // 1 GiB

    // `now` gives the current time; it is called on the caller's thread.
    TileCacheLocalDataSource(
        QString folder, qint64 maxBytes = kDefaultMaxBytes,
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); });
    ~TileCacheLocalDataSource();
    TileCacheLocalDataSource(const TileCacheLocalDataSource&) = delete;
    TileCacheLocalDataSource& operator=(const TileCacheLocalDataSource&) = delete;

    const QString& folder() const { return _folder; }
    qint64 maxBytes() const { return _maxBytes; }

    // The tile's file. Throws std::invalid_argument for a source id other than lowercase
    // letters, digits, "-" and "_".
    QString pathFor(const TileKey& key) const;

    // None when the tile is not on disk or cannot be read (the index then forgets it). Throws
    // TileCacheError when the folder could not be listed.
    QCoro::Task<std::optional<CachedTile>> read(TileKey key);
    // Stores the tile under a temporary name and renames it into place. Throws TileCacheError.
    QCoro::Task<void> write(TileKey key, QByteArray bytes);

    // The sum of the sizes the index holds, once the listing is done (tests).
    QCoro::Task<qint64> trackedBytes();

    struct Index;

  private:
    QString _folder;
    qint64 _maxBytes;
    std::function<QDateTime()> _now;
    std::shared_ptr<Index> _index;
    QThreadPool _worker;
};

}  // namespace kestrix
