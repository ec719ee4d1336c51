#pragma once

#include <qcoro/qcorotask.h>

#include "mission/mission_plan.h"
#include "mission/recon_mission.h"

namespace kestrix {

// The mission operations of the main native data source. Every call addresses component 0 of
// (linkId, systemId) and throws the binding's errors.
class MissionDataSource {
public:
    virtual ~MissionDataSource() = default;

    // Encodes the plan in the ArduPilot or PX4 form and sends it. Completes only once the
    // vehicle has accepted the whole list; a plan without items throws an argument error.
    virtual QCoro::Task<void> uploadMission(bool isArduPilot, int linkId, MissionPlan plan, int systemId) = 0;
    // As uploadMission, for a reconnaissance patrol.
    virtual QCoro::Task<void> uploadReconMission(bool isArduPilot, int linkId, ReconMission recon,
                                                 int systemId) = 0;
    // The vehicle's mission as a plan. The form matters: the ArduPilot form drops seq 0, the
    // vehicle's home. Items a plan cannot keep throw MissionNotRepresentableException.
    virtual QCoro::Task<MissionPlan> downloadMission(bool isArduPilot, int linkId, int systemId) = 0;
    // Empties the vehicle's mission; completes once the vehicle has accepted.
    virtual QCoro::Task<void> clearVehicleMission(int linkId, int systemId) = 0;
};

}  // namespace kestrix
