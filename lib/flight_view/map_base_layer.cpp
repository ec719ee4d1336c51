/*
 * Keeps the bottom layer of the map view in step with the base-map state, as street tiles or
 * satellite tiles. The constructor, each later state and the end of the style load all go through
 * render, which compares the layer that should be drawn with the layers that exist and changes
 * only the difference. Until the street style has arrived, the satellite layer stands in for the
 * street map.
 */
#include "flight_view/map_base_layer.h"

#include "core/error_report.h"
#include "maps/cached_tile_provider.h"
#include "maps/map_tile_layer.h"
#include "maps/map_view.h"

namespace kestrix {

MapBaseLayer::MapBaseLayer(MapView* view, std::shared_ptr<BasemapHolder> basemap, SatelliteTiles tiles,
                           QObject* parent, StyleLoader styleLoader)
    : QObject(parent),
      _view(view),
      _basemap(std::move(basemap)),
      _tiles(std::move(tiles)),
      _loadStyle(std::move(styleLoader)) {
    render(_basemap->state());
    _subscription = _basemap->stream().listen([this](const BasemapState& state) { render(state); });
}

// A style load may still be suspended here. It holds only a weak pointer to the flag, so once this
// object has released it the coroutine returns without touching a member.
MapBaseLayer::~MapBaseLayer() {
    *_alive = false;
    _subscription = {};
    for (RasterTileLayer* layer : {_satellite.data(), _street.data()}) {
        if (_view && layer) _view->removeLayer(layer);
        delete layer;
    }
}

QCoro::Task<void> MapBaseLayer::loadStyle() {
    // Taken before the first suspension, because `this` may be gone when the coroutine resumes.
    std::weak_ptr<bool> alive = _alive;
    std::shared_ptr<const StreetStyle> style;
    try {
        QCoro::Task<std::shared_ptr<const StreetStyle>> loading = _loadStyle();
        style = co_await std::move(loading);
    } catch (const std::exception& error) {
        // The satellite map stays for the rest of the run.
        reportError(ErrorReport{QString::fromUtf8(error.what()), QStringLiteral("map"),
                                QStringLiteral("while loading ") + QString::fromLatin1(kStreetStyleAsset)});
        co_return;
    }
    if (alive.expired()) co_return;
    _style = std::move(style);
    render(_basemap->state());
}

void MapBaseLayer::render(const BasemapState& state) {
    if (!_view) return;
    const bool streetShown = state.shown() == BasemapKind::streetOffline && state.streetMap;
    if (streetShown && !_styleRequested) {
        // Set before the call: a load that finishes without suspending runs render again from
        // inside loadStyle, and must not start a second load.
        _styleRequested = true;
        loadStyle();
    }
    const bool street = streetShown && _style;
    if (street) {
        if (_streetArchive != state.streetMap) {
            _streetArchive = state.streetMap;
            _streetTiles = std::make_shared<VectorTileArchiveProvider>(state.streetMap);
            if (_street) {
                _view->removeLayer(_street);
                // The layer draws from the old archive's provider. Deleting it clears the
                // QPointer, so the check below builds a new layer.
                delete _street;
            }
        }
        if (!_street) {
            _street = buildOfflineStreetMapLayer(_streetTiles, _style, this);
            _view->insertLayer(0, _street);
        }
    } else if (_street) {
        _view->removeLayer(_street);
        delete _street;
    }
    // Under the globe no 2D base map is drawn, and none may fetch tiles on a metered link.
    const bool satellite = !street && state.shown() != BasemapKind::globe3d;
    if (satellite && !_satellite && _tiles.source && _tiles.getMapTile) {
        auto* provider = new CachedTileProvider(_tiles.source, _tiles.getMapTile);
        _satellite = buildMapTileLayer(_tiles.source, provider, this);
        _view->insertLayer(0, _satellite);
    } else if (!satellite && _satellite) {
        _view->removeLayer(_satellite);
        delete _satellite;
    }
    _view->setAttribution(QStringLiteral("© Mapbox © OpenStreetMap"));
}

}  // namespace kestrix
