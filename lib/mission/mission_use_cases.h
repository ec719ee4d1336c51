/*
 * Defines one callable object per mission operation on a vehicle, each with a parameter struct
 * that names the target by link and system. Callers fill the struct and await the task from
 * call(), which yields a Result. The objects hold no state besides a shared repository.
 */
#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "mission/mission_plan.h"
#include "mission/mission_repository.h"
#include "mission/recon_mission.h"
#include "telemetry/autopilot_kind.h"

namespace kestrix {

// Two requests are equal when target, plan and autopilot kind all match. The defaulted comparison
// relies on MissionPlan being comparable.
struct UploadMissionParams {
    int linkId = 0;
    int systemId = 0;
    MissionPlan plan;
    AutopilotKind autopilot = AutopilotKind::unknown;

    bool operator==(const UploadMissionParams&) const = default;
};

// Same target fields as a plain upload, with a ReconMission in place of the plan.
struct UploadReconMissionParams {
    int linkId = 0;
    int systemId = 0;
    ReconMission recon;
    AutopilotKind autopilot = AutopilotKind::unknown;

    bool operator==(const UploadReconMissionParams&) const = default;
};

// The autopilot kind tells the decoder whether seq 0 is the vehicle's home.
struct DownloadMissionParams {
    int linkId = 0;
    int systemId = 0;
    AutopilotKind autopilot = AutopilotKind::unknown;

    bool operator==(const DownloadMissionParams&) const = default;
};

// Link and system are enough here, since the clear request passes no autopilot kind.
struct ClearVehicleMissionParams {
    int linkId = 0;
    int systemId = 0;

    bool operator==(const ClearVehicleMissionParams&) const = default;
};

// Shares ownership of the repository, which must not be null because call() dereferences it
// unchecked.
class UploadMission {
public:
    explicit UploadMission(std::shared_ptr<MissionRepository> repository) : _repository(std::move(repository)) {}
    QCoro::Task<Result<void>> call(UploadMissionParams params) const;

private:
    std::shared_ptr<MissionRepository> _repository;
};

class UploadReconMission {
public:
    explicit UploadReconMission(std::shared_ptr<MissionRepository> repository) : _repository(std::move(repository)) {}
    QCoro::Task<Result<void>> call(UploadReconMissionParams params) const;

private:
    std::shared_ptr<MissionRepository> _repository;
};

// The one operation here whose Result carries a value, the downloaded plan.
class DownloadMission {
public:
    explicit DownloadMission(std::shared_ptr<MissionRepository> repository) : _repository(std::move(repository)) {}
    QCoro::Task<Result<MissionPlan>> call(DownloadMissionParams params) const;

private:
    std::shared_ptr<MissionRepository> _repository;
};

class ClearVehicleMission {
public:
    explicit ClearVehicleMission(std::shared_ptr<MissionRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<Result<void>> call(ClearVehicleMissionParams params) const;

private:
    std::shared_ptr<MissionRepository> _repository;
};

}  // namespace kestrix
