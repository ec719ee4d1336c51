#include "shell/map_registrations.h"

#include <memory>

#include "core/service_registry.h"
#include "mission/mission_planning_bloc.h"
#include "mission/mission_use_cases.h"

namespace kestrix {

void registerMap() {
    sl().registerFactory<MissionPlanningBloc>([] {
        return std::make_shared<MissionPlanningBloc>(
            sl().get<UploadMission>(), sl().get<UploadReconMission>(), sl().get<DownloadMission>(),
            sl().get<ClearVehicleMission>());
    });
}

}  // namespace kestrix
