#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUrl>

namespace kestrix {

// One tile of one raster source, as the disk cache names it.
struct TileKey {
    QString sourceId;
    int z = 0;
    int x = 0;
    int y = 0;

    bool operator==(const TileKey&) const = default;
    // "TileKey(<source>/<z>/<x>/<y>)".
    QString toString() const;
};

inline size_t qHash(const TileKey& key, size_t seed = 0) noexcept {
    return qHashMulti(seed, key.sourceId, key.z, key.x, key.y);
}

// A raster tile source: an id (which names its cache folder), an address template with the
// placeholders {z}, {x} and {y}, and the deepest zoom it has images for.
class MapTileSource {
  public:
    virtual ~MapTileSource() = default;
    virtual QString id() const = 0;
    virtual QString urlTemplate() const = 0;
    virtual int maxZoom() const = 0;
    virtual QUrl tileUri(const TileKey& key) const = 0;
};

class XyzTileSource final : public MapTileSource {
  public:
    XyzTileSource(QString id, QString urlTemplate, int maxZoom);

    QString id() const override { return _id; }
    QString urlTemplate() const override { return _urlTemplate; }
    int maxZoom() const override { return _maxZoom; }
    QUrl tileUri(const TileKey& key) const override;

    bool operator==(const XyzTileSource&) const = default;
    // "XyzTileSource(<id>)": never the template, which carries the access token.
    QString toString() const;

  private:
    QString _id;
    QString _urlTemplate;
    int _maxZoom = 0;
};

// The address with its query (and fragment) removed: what error texts and logs may show of a
// tile address, since the query carries the access token.
QString withoutQuery(const QUrl& url);

}  // namespace kestrix
