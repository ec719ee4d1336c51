#include "shell/main_screen_slot.h"

#include "core/service_registry.h"
#include "flight_view/map_page.h"
#include "maps/get_map_tile.h"
#include "link/link_bloc.h"
#include "mission/mission_planning_bloc.h"
#include "telemetry/messages_bloc.h"
#include "telemetry/telemetry_bloc.h"
#include "telemetry/vehicle_health_bloc.h"
#include "video/live_video_bloc.h"
#include "shell/monitoring_root.h"

namespace kestrix {

QWidget* createMainScreen(MonitoringRoot& root) {
    auto* page = new MapPage(root.telemetryBloc(), root.linkBloc(), root.missionPlanningBloc(),
                             root.vehicleHealthBloc(), root.messagesBloc());
    if (root.basemapBloc() && sl().isRegistered<GetMapTile>()) {
        page->setBasemap(root.basemapBloc(), SatelliteTiles{sl().get<MapTileSource>(), sl().get<GetMapTile>()});
    }
    page->setLiveVideo(root.liveVideoBloc());
    return page;
}

}  // namespace kestrix
