#pragma once

#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "mission/mission_plan.h"
#include "mission/recon_mission.h"
#include "telemetry/autopilot_kind.h"

namespace kestrix {

// The one road between the planning state holder and the mission stored on a vehicle. No
// exception leaves it: every error comes back as a Failure.
class MissionRepository {
public:
    virtual ~MissionRepository() = default;

    virtual QCoro::Task<Result<void>> upload(int linkId, int systemId, MissionPlan plan, AutopilotKind autopilot) = 0;
    virtual QCoro::Task<Result<void>> uploadRecon(int linkId, int systemId, ReconMission recon,
                                                  AutopilotKind autopilot) = 0;
    // A vehicle without a mission gives an empty plan.
    virtual QCoro::Task<Result<MissionPlan>> download(int linkId, int systemId, AutopilotKind autopilot) = 0;
    virtual QCoro::Task<Result<void>> clearVehicle(int linkId, int systemId) = 0;
};

}  // namespace kestrix
