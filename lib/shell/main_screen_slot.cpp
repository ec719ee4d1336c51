#include "shell/main_screen_slot.h"

#include "flight_view/map_page.h"
#include "link/link_bloc.h"
#include "mission/mission_planning_bloc.h"
#include "telemetry/messages_bloc.h"
#include "telemetry/telemetry_bloc.h"
#include "telemetry/vehicle_health_bloc.h"
#include "shell/monitoring_root.h"

namespace kestrix {

QWidget* createMainScreen(MonitoringRoot& root) {
    return new MapPage(root.telemetryBloc(), root.linkBloc(), root.missionPlanningBloc(), root.vehicleHealthBloc(),
                       root.messagesBloc());
}

}  // namespace kestrix
