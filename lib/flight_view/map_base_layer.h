#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "maps/basemap_bloc.h"
#include "maps/raster_tile_layer.h"
#include "maps/satellite_tiles.h"

namespace kestrix {

class MapView;

// The base map under the 2D map's content and its attribution line, following the base-map
// state: the satellite raster layer whenever the map drawn is not the offline street map. The
// provider is kept while the satellite layer is shown and made anew when it comes back.
class MapBaseLayer : public QObject {
    Q_OBJECT

  public:
    MapBaseLayer(MapView* view, std::shared_ptr<BasemapHolder> basemap, SatelliteTiles tiles,
                 QObject* parent = nullptr);
    ~MapBaseLayer() override;

    // Null while the satellite map is not drawn.
    RasterTileLayer* satelliteLayer() const { return _satellite; }

  private:
    void render(const BasemapState& state);

    QPointer<MapView> _view;
    std::shared_ptr<BasemapHolder> _basemap;
    SatelliteTiles _tiles;
    QPointer<RasterTileLayer> _satellite;
    Subscription _subscription;
};

}  // namespace kestrix
