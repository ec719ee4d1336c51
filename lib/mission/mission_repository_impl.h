/*
 * Declares the mission repository that works on top of a MissionDataSource, which is its only
 * state.
 */
#pragma once

#include <memory>

#include "mission/mission_data_source.h"
#include "mission/mission_repository.h"

namespace kestrix {

class MissionRepositoryImpl final : public MissionRepository {
public:
    explicit MissionRepositoryImpl(std::shared_ptr<MissionDataSource> dataSource);

    QCoro::Task<Result<void>> upload(int linkId, int systemId, MissionPlan plan, AutopilotKind autopilot) override;
    QCoro::Task<Result<void>> uploadRecon(int linkId, int systemId, ReconMission recon,
                                          AutopilotKind autopilot) override;
    QCoro::Task<Result<MissionPlan>> download(int linkId, int systemId, AutopilotKind autopilot) override;
    QCoro::Task<Result<void>> clearVehicle(int linkId, int systemId) override;

private:
    // Shared rather than owned alone: each running transfer holds a further reference, so
    // destroying the repository does not destroy the source under it.
    std::shared_ptr<MissionDataSource> _dataSource;
};

}  // namespace kestrix
