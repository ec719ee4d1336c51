#include "flight_view/map_base_layer.h"

#include "maps/cached_tile_provider.h"
#include "maps/map_tile_layer.h"
#include "maps/map_view.h"

namespace kestrix {

MapBaseLayer::MapBaseLayer(MapView* view, std::shared_ptr<BasemapHolder> basemap, SatelliteTiles tiles,
                           QObject* parent)
    : QObject(parent), _view(view), _basemap(std::move(basemap)), _tiles(std::move(tiles)) {
    render(_basemap->state());
    _subscription = _basemap->stream().listen([this](const BasemapState& state) { render(state); });
}

MapBaseLayer::~MapBaseLayer() {
    _subscription = {};
    if (_view && _satellite) _view->removeLayer(_satellite);
    delete _satellite;
}

void MapBaseLayer::render(const BasemapState& state) {
    if (!_view) return;
    // The offline street map is drawn by its own layer once it exists; until then, and for
    // every other base map on this 2D map, the satellite tiles are.
    const bool street = state.shown() == BasemapKind::streetOffline;
    if (!street && !_satellite && _tiles.source && _tiles.getMapTile) {
        auto* provider = new CachedTileProvider(_tiles.source, _tiles.getMapTile);
        _satellite = buildMapTileLayer(_tiles.source, provider, this);
        _view->insertLayer(0, _satellite);
    } else if (street && _satellite) {
        _view->removeLayer(_satellite);
        delete _satellite;
    }
    _view->setAttribution(QStringLiteral("© Mapbox © OpenStreetMap"));
}

}  // namespace kestrix
