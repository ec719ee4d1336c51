/*
 * Wires the map into the service registry: satellite tiles with their disk cache, offline street
 * map packs, the web-based globe, and the state holders for base map and mission planning. Just
 * the tile source and the manifest address are worked out at once; the rest is built by functions
 * that look up their dependencies on request. Settings those functions need are captured by value,
 * because `tiles` is a reference that may be gone when they run.
 */
#include "shell/map_registrations.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <memory>

#include "core/preferences.h"
#include "core/service_registry.h"
#include "maps/basemap_bloc.h"
#include "maps/basemap_local_data_source.h"
#include "maps/basemap_repository_impl.h"
#include "maps/cesium_asset_server.h"
#include "maps/cesium_web_view_map_scene.h"
#include "maps/get_map_tile.h"
#include "maps/lazy_globe_view_host.h"
#include "maps/map_pack_remote_data_source.h"
#include "maps/tile_cache_local_data_source.h"
#include "maps/tile_cache_repository_impl.h"
#include "maps/tile_remote_data_source.h"
#include "mission/mission_planning_bloc.h"
#include "mission/mission_use_cases.h"

namespace kestrix {

void registerMap(const TileServiceSettings& tiles) {
    std::shared_ptr<const MapTileSource> source = satelliteTileSource(tiles);
    // The registry hands out pointers to non-const, so the const is cast away for storage alone;
    // users should treat the source as read-only. The source already exists, and the function just
    // returns it.
    sl().registerLazySingleton<MapTileSource>([source] { return std::const_pointer_cast<MapTileSource>(source); });
    sl().registerLazySingleton<TileCacheLocalDataSource>([] {
        // The cache lives in the user's writable data folder and is created with the default size
        // limit. The folder is looked up on first use, so the application's name must be set by
        // then, as Qt derives the path from it.
        return std::make_shared<TileCacheLocalDataSource>(
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/tile_cache"),
            TileCacheLocalDataSource::kDefaultMaxBytes);
    });
    sl().registerLazySingleton<TileRemoteDataSource>([] { return std::make_shared<TileRemoteDataSource>(); });
    sl().registerLazySingleton<TileCacheRepository>([] {
        // Joins the local cache with the remote source, so GetMapTile needs to know neither; the
        // maximum age is passed along for the cached tiles.
        return std::make_shared<TileCacheRepositoryImpl>(sl().get<TileCacheLocalDataSource>(),
                                                         sl().get<TileRemoteDataSource>(),
                                                         TileCacheRepositoryImpl::kDefaultMaxAge);
    });
    sl().registerLazySingleton<GetMapTile>(
        [] { return std::make_shared<GetMapTile>(sl().get<TileCacheRepository>()); });

    sl().registerLazySingleton<BasemapLocalDataSource>([] {
        // Two pack folders are given: a writable one in the user's data folder and one beside the
        // executable for packs that come with the program.
        return std::make_shared<BasemapLocalDataSource>(
            Preferences::defaultFilePath(),
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/map_packs"),
            QCoreApplication::applicationDirPath() + QStringLiteral("/map_packs"));
    });
    // Computed once at registration, so a later change of the host setting does not reach the data
    // source.
    const QUrl manifest = MapPackRemoteDataSource::manifestUriFor(tiles.mapPackHost);
    sl().registerLazySingleton<MapPackRemoteDataSource>(
        [manifest] { return std::make_shared<MapPackRemoteDataSource>(manifest); });
    // The four base-map use cases below share this repository, so a pack that one of them
    // downloads is handled by the same object that another opens.
    sl().registerLazySingleton<BasemapRepository>([] {
        return std::make_shared<BasemapRepositoryImpl>(sl().get<BasemapLocalDataSource>(),
                                                       sl().get<MapPackRemoteDataSource>());
    });
    sl().registerLazySingleton<DownloadOfflineStreetMap>(
        [] { return std::make_shared<DownloadOfflineStreetMap>(sl().get<BasemapRepository>()); });
    sl().registerLazySingleton<GetSelectedBasemap>(
        [] { return std::make_shared<GetSelectedBasemap>(sl().get<BasemapRepository>()); });
    sl().registerLazySingleton<OpenOfflineStreetMap>(
        [] { return std::make_shared<OpenOfflineStreetMap>(sl().get<BasemapRepository>()); });
    sl().registerLazySingleton<SelectBasemap>(
        [] { return std::make_shared<SelectBasemap>(sl().get<BasemapRepository>()); });
    // One globe scene, asset server and web-view host for the whole run, made on first use.
    // The globe library is vendored into "cesium" beside the folder of the executable.
    sl().registerLazySingleton<CesiumAssetServer>([] {
        // With the executable in /opt/app/bin, this points to /opt/app/bin/../cesium, which is
        // /opt/app/cesium. It starts from the executable's folder, so the working directory plays
        // no part.
        const QString library = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../cesium"));
        return std::make_shared<CesiumAssetServer>(std::vector<quint16>{18090, 18091, 18092},
                                                   CesiumAssetServer::applicationAssets(library));
    });
    // The token is copied into the function, which can run after `tiles` has gone.
    sl().registerLazySingleton<CesiumWebViewMapScene>(
        [token = tiles.globeAccessToken] { return std::make_shared<CesiumWebViewMapScene>(token); });
    // The web engine comes with the first globe view, not with the program.
    sl().registerLazySingleton<LazyGlobeViewHost>([] {
        // Scene and server are passed as references, so their lifetime rests on the registry,
        // which holds both as singletons. Asking for the host is what first builds them if nothing
        // else has.
        return std::make_shared<LazyGlobeViewHost>(*sl().get<CesiumWebViewMapScene>(), *sl().get<CesiumAssetServer>());
    });
    // Each request makes a new holder with its own state, so code that wants to share one must
    // pass the pointer on, as KestrixApp does with the monitoring root.
    sl().registerFactory<BasemapBloc>([] {
        return std::make_shared<BasemapBloc>(sl().get<DownloadOfflineStreetMap>(), sl().get<GetSelectedBasemap>(),
                                             sl().get<OpenOfflineStreetMap>(), sl().get<SelectBasemap>());
    });

    // The four mission use cases are not registered by this function. They must be in the registry
    // before a planning holder is requested, though not before registerMap is called.
    sl().registerFactory<MissionPlanningBloc>([] {
        return std::make_shared<MissionPlanningBloc>(
            sl().get<UploadMission>(), sl().get<UploadReconMission>(), sl().get<DownloadMission>(),
            sl().get<ClearVehicleMission>());
    });
}

}  // namespace kestrix
