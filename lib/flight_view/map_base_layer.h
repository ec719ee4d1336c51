#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "maps/basemap_bloc.h"
#include "maps/raster_tile_layer.h"
#include "maps/satellite_tiles.h"
#include "maps/street_style.h"
#include "maps/vector_tile_archive_provider.h"

namespace kestrix {

class MapView;

// The base map under the 2D map's content and its attribution line, following the base-map
// state: the offline street map when it is the map shown and its style has loaded, otherwise
// the satellite raster layer (for good when the style cannot be loaded). The satellite provider
// is kept while its layer is shown and made anew when it comes back; the street map's tile
// provider is kept per opened archive.
class MapBaseLayer : public QObject {
    Q_OBJECT

  public:
    // Loads the street style; the application's is read once per process.
    using StyleLoader = std::function<QCoro::Task<std::shared_ptr<const StreetStyle>>()>;

    MapBaseLayer(MapView* view, std::shared_ptr<BasemapHolder> basemap, SatelliteTiles tiles,
                 QObject* parent = nullptr, StyleLoader styleLoader = loadOsmStreetTheme);
    ~MapBaseLayer() override;

    // Null while the satellite map is not drawn.
    RasterTileLayer* satelliteLayer() const { return _satellite; }
    // Null while the street map is not drawn.
    RasterTileLayer* streetLayer() const { return _street; }

  private:
    void render(const BasemapState& state);
    QCoro::Task<void> loadStyle();

    QPointer<MapView> _view;
    std::shared_ptr<BasemapHolder> _basemap;
    SatelliteTiles _tiles;
    StyleLoader _loadStyle;
    QPointer<RasterTileLayer> _satellite;
    QPointer<RasterTileLayer> _street;
    std::shared_ptr<const VectorTileArchive> _streetArchive;
    std::shared_ptr<const VectorTileArchiveProvider> _streetTiles;
    std::shared_ptr<const StreetStyle> _style;
    bool _styleRequested = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Subscription _subscription;
};

}  // namespace kestrix
