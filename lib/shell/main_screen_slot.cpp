/*
 * Assembles the map page from the state holders of the monitoring root and adds the optional parts
 * the registry offers. Base map and globe are attached only when their services are registered, so
 * the page also works without them. The settings route and the parameters hotkey are connected
 * last, on the finished page.
 */
#include "shell/main_screen_slot.h"

#include <QPointer>
#include <functional>

#include "core/service_registry.h"
#include "flight_view/map_area.h"
#include "flight_view/map_page.h"
#include "maps/cesium_web_view_map_scene.h"
#include "maps/get_map_tile.h"
#include "maps/lazy_globe_view_host.h"
#include "link/link_bloc.h"
#include "mission/mission_planning_bloc.h"
#include "telemetry/messages_bloc.h"
#include "telemetry/telemetry_bloc.h"
#include "telemetry/vehicle_health_bloc.h"
#include "video/live_video_bloc.h"
#include "shell/monitoring_root.h"
#include "shell/parameters_route.h"
#include "shell/settings_route.h"

namespace kestrix {

namespace {

// The page is held weakly because the settings page may stay open for long and the map page can be
// destroyed meanwhile. The result is still returned then; just the message is skipped.
QCoro::Task<bool> openSettingsAndReport(QPointer<MapPage> page, std::shared_ptr<BasemapHolder> basemap) {
    const bool saved = co_await openSettingsPage(page, std::move(basemap));
    if (saved && page) page->snack(QStringLiteral("設定已儲存"));
    co_return saved;
}

}  // namespace

QWidget* createMainScreen(MonitoringRoot& root) {
    auto* page = new MapPage(root.telemetryBloc(), root.linkBloc(), root.missionPlanningBloc(),
                             root.vehicleHealthBloc(), root.messagesBloc());
    // Both are needed: the holder says which base map is chosen, and the use case delivers its
    // tiles.
    if (root.basemapBloc() && sl().isRegistered<GetMapTile>()) {
        page->setBasemap(root.basemapBloc(), SatelliteTiles{sl().get<MapTileSource>(), sl().get<GetMapTile>()});
    }
    if (sl().isRegistered<LazyGlobeViewHost>()) {
        // The page gets raw pointers, so it does not own the scene or the host; the registry's
        // singletons keep them alive.
        page->mapArea()->setGlobe(sl().get<CesiumWebViewMapScene>().get(), sl().get<LazyGlobeViewHost>().get());
    }
    page->setLiveVideo(root.liveVideoBloc());
    // The arguments are bound by value: the page weakly, so the route it stores does not dangle,
    // and the base-map holder with a share of its ownership.
    page->setSettingsRoute(
        std::bind_front(&openSettingsAndReport, QPointer<MapPage>(page), std::shared_ptr<BasemapHolder>(root.basemapBloc())));
    installParametersHotkey(page, root.telemetryBloc());
    return page;
}

}  // namespace kestrix
