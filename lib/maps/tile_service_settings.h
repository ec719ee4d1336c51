#pragma once

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "maps/map_tile_source.h"

namespace kestrix {

// Where the satellite tiles come from: deployment settings in the [services] section of the
// preferences, read once at start. Neither value is built into the program.
struct TileServiceSettings {
    // A bare host ("tiles.example.com", https) or an address with its scheme and port.
    QString host;
    QString accessToken;
    // The map-pack server, the same way (a bare host means http).
    QString mapPackHost;
    // The 3D globe service's access token; empty leaves the globe without terrain and imagery.
    QString globeAccessToken;

    bool operator==(const TileServiceSettings&) const = default;
    bool isConfigured() const { return !host.trimmed().isEmpty() && !accessToken.trimmed().isEmpty(); }
};

inline constexpr const char* kTileHostKey = "services/tile_host";
inline constexpr const char* kTileAccessTokenKey = "services/tile_access_token";
inline constexpr const char* kMapPackHostKey = "services/map_pack_host";
inline constexpr const char* kGlobeAccessTokenKey = "services/cesium_ion_token";
inline constexpr const char* kSatelliteSourceId = "mapbox-satellite-streets-v12";

// Blocking: run it off the event loop. A file that cannot be read gives empty settings.
TileServiceSettings readTileServiceSettings(const QString& preferencesFile);

// The same, read on a worker.
QCoro::Task<TileServiceSettings> loadTileServiceSettings(QString preferencesFile);

// The satellite source over those settings. Without a host or token its template is empty:
// every fetch then fails at once and only cached tiles are shown.
std::shared_ptr<XyzTileSource> satelliteTileSource(const TileServiceSettings& settings);

}  // namespace kestrix
