#pragma once

#include <QHashFunctions>
#include <QString>

namespace kestrix {

// One tile of the standard XYZ tiling of Web Mercator: zoom z has 2^z × 2^z tiles, x grows
// east from the antimeridian, y grows south from the northern edge.
struct TileId {
    int z = 0;
    int x = 0;
    int y = 0;

    bool operator==(const TileId&) const = default;

    // The tile one zoom level up that covers this one; a tile at zoom 0 is its own parent.
    TileId parent() const { return z == 0 ? *this : TileId{z - 1, x >> 1, y >> 1}; }

    QString toString() const { return QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y); }
};

inline size_t qHash(const TileId& id, size_t seed = 0) noexcept { return qHashMulti(seed, id.z, id.x, id.y); }

}  // namespace kestrix
