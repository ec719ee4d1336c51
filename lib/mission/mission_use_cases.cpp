/*
 * Hands each mission request to the repository and returns its task directly, so results and
 * failures reach the caller unchanged.
 */
#include "mission/mission_use_cases.h"

namespace kestrix {

// The parameters arrive by value, so the plan can be moved on to the repository instead of copied
// again.
QCoro::Task<Result<void>> UploadMission::call(UploadMissionParams params) const {
    return _repository->upload(params.linkId, params.systemId, std::move(params.plan), params.autopilot);
}

QCoro::Task<Result<void>> UploadReconMission::call(UploadReconMissionParams params) const {
    return _repository->uploadRecon(params.linkId, params.systemId, std::move(params.recon), params.autopilot);
}

QCoro::Task<Result<MissionPlan>> DownloadMission::call(DownloadMissionParams params) const {
    return _repository->download(params.linkId, params.systemId, params.autopilot);
}

QCoro::Task<Result<void>> ClearVehicleMission::call(ClearVehicleMissionParams params) const {
    return _repository->clearVehicle(params.linkId, params.systemId);
}

}  // namespace kestrix
