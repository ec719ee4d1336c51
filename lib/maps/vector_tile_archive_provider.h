#pragma once

#include <QByteArray>
#include <QThreadPool>
#include <memory>
#include <stdexcept>

#include "maps/street_style.h"
#include "maps/tile_id.h"
#include "maps/tile_provider.h"
#include "maps/vector_tile_archive.h"

namespace kestrix {

class RasterTileLayer;

// A tile the provider has no bytes for; 404 means the archive holds none (an empty tile).
class TileProviderError : public std::runtime_error {
  public:
    TileProviderError(const std::string& message, int status) : std::runtime_error(message), _status(status) {}
    int status() const { return _status; }

  private:
    int _status;
};

// The tiles of one opened archive for the street map layer.
class VectorTileArchiveProvider {
  public:
    explicit VectorTileArchiveProvider(std::shared_ptr<const VectorTileArchive> archive)
        : _archive(std::move(archive)) {}
    int minimumZoom() const { return _archive->minZoom(); }
    int maximumZoom() const { return _archive->maxZoom(); }
    // Blocking. Throws TileProviderError 404 "no tile at z/x/y" when the archive has none.
    QByteArray provide(const TileId& tile) const;

  private:
    std::shared_ptr<const VectorTileArchive> _archive;
};

// Turns the archive's vector tiles into images with the street style, on workers of its own so
// the event loop never reads, decodes or draws. A tile the archive lacks or cannot give is
// answered as failed: the layer draws nothing there.
class StreetTileImageProvider : public TileProvider {
    Q_OBJECT

  public:
    static constexpr int kImageSize = 512;
    // Views deeper than the archive draw its deepest tiles' geometry anew, sharp, up to here.
    static constexpr int kMaxDrawnZoom = 20;

    StreetTileImageProvider(std::shared_ptr<const VectorTileArchiveProvider> tiles,
                            std::shared_ptr<const StreetStyle> style, QObject* parent = nullptr);
    ~StreetTileImageProvider() override;

    int minZoom() const override { return _tiles->minimumZoom(); }
    int maxZoom() const override { return std::max(_tiles->maximumZoom(), kMaxDrawnZoom); }
    void requestTile(const TileId& id) override;

  private:
    std::shared_ptr<const VectorTileArchiveProvider> _tiles;
    std::shared_ptr<const StreetStyle> _style;
    QThreadPool _pool;
};

// The street map layer: tile images drawn from the archive with the style. Its key is
// "offline-street-map-raster": the vector tiles are always drawn into cached tile images.
RasterTileLayer* buildOfflineStreetMapLayer(std::shared_ptr<const VectorTileArchiveProvider> tiles,
                                            std::shared_ptr<const StreetStyle> style, QObject* parent = nullptr);

}  // namespace kestrix
