#pragma once

#include <QByteArray>
#include <optional>

namespace kestrix {

// An opened archive of vector tiles (the offline street map).
class VectorTileArchive {
  public:
    virtual ~VectorTileArchive() = default;
    virtual int minZoom() const = 0;
    virtual int maxZoom() const = 0;
    // The tile's bytes, decompressed, or none when the archive holds no such tile. Blocking and
    // thread-safe: call it off the event loop. Throws std::exception for a damaged archive.
    virtual std::optional<QByteArray> tile(int z, int x, int y) const = 0;
};

}  // namespace kestrix
