#pragma once

#include <memory>

#include "core/bloc.h"
#include "core/clock.h"
#include "mission/mission_planning_event.h"
#include "mission/mission_planning_state.h"
#include "mission/mission_use_cases.h"

namespace kestrix {

// Holds the operator's plan while it is drawn (in memory only), the map tools' state and the
// mission transfers to the selected vehicle, whose progress and outcome it reports as a
// notice. Map and tool events take effect at once; the four transfer events are droppable,
// and `transferring` keeps a second transfer, an import or a deletion out while one runs.
class MissionPlanningBloc : public Bloc<MissionPlanningState, MissionPlanningEvent> {
public:
    MissionPlanningBloc(std::shared_ptr<UploadMission> upload, std::shared_ptr<UploadReconMission> uploadRecon,
                        std::shared_ptr<DownloadMission> download, std::shared_ptr<ClearVehicleMission> clearVehicle,
                        Clock& clock = systemClock());

private:
    void onTakeoffToolPressed(MissionTakeoffToolPressed event, Emitter<MissionPlanningState> emitter);
    void onWaypointToolPressed(MissionWaypointToolPressed event, Emitter<MissionPlanningState> emitter);
    void onLandingToolPressed(MissionLandingToolPressed event, Emitter<MissionPlanningState> emitter);
    void onReturnToolPressed(MissionReturnToolPressed event, Emitter<MissionPlanningState> emitter);
    void onPickingCancelled(MissionPickingCancelled event, Emitter<MissionPlanningState> emitter);
    void onMapTapped(MissionMapTapped event, Emitter<MissionPlanningState> emitter);
    void onWaypointMoved(MissionWaypointMoved event, Emitter<MissionPlanningState> emitter);
    void onWaypointTapped(MissionWaypointTapped event, Emitter<MissionPlanningState> emitter);
    void onLandingTapped(MissionLandingTapped event, Emitter<MissionPlanningState> emitter);
    void onLandingMoved(MissionLandingMoved event, Emitter<MissionPlanningState> emitter);
    void onInsertWaypointPressed(MissionInsertWaypointPressed event, Emitter<MissionPlanningState> emitter);
    void onPlanUpdated(MissionPlanUpdated event, Emitter<MissionPlanningState> emitter);
    void onPlanImported(MissionPlanImported event, Emitter<MissionPlanningState> emitter);
    QCoro::Task<void> onUpload(MissionUploadRequested event, Emitter<MissionPlanningState> emitter);
    QCoro::Task<void> onReconUpload(MissionReconUploadRequested event, Emitter<MissionPlanningState> emitter);
    QCoro::Task<void> onDownload(MissionDownloadRequested event, Emitter<MissionPlanningState> emitter);
    QCoro::Task<void> onDelete(MissionDeleteRequested event, Emitter<MissionPlanningState> emitter);

    std::shared_ptr<UploadMission> _upload;
    std::shared_ptr<UploadReconMission> _uploadRecon;
    std::shared_ptr<DownloadMission> _download;
    std::shared_ptr<ClearVehicleMission> _clearVehicle;
    Clock& _clock;
};

}  // namespace kestrix
