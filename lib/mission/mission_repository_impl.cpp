/*
 * Passes mission transfers on to the data source and turns what it throws into Failure results.
 * Each public method starts a free coroutine with its own copy of the shared pointer and hands the
 * task back. The coroutine refuses empty uploads, awaits the source and maps a caught exception
 * once the try block is left.
 */
#include "mission/mission_repository_impl.h"

#include <QString>
#include <exception>

#include "core/map_transport_error.h"
#include "mission/mission_item_codec.h"

namespace kestrix {

namespace {

// Any other kind, unknown included, gives false, so a vehicle of unknown kind is handled like one
// that is not ArduPilot.
bool isArduPilot(AutopilotKind autopilot) { return autopilot == AutopilotKind::arduPilot; }

// The coroutines below keep their own reference to the data source, so a transfer that is
// still running when the repository goes away finishes safely.

QCoro::Task<Result<void>> uploadPlan(std::shared_ptr<MissionDataSource> source, int linkId, int systemId,
                                     MissionPlan plan, AutopilotKind autopilot) {
    // Checked before the source is touched, so an empty plan never reaches the vehicle. Removing a
    // mission goes through clearMission instead.
    if (plan.length() == 0) co_return fail(Failure::invalidInput(QStringLiteral("mission plan is empty")));
    std::exception_ptr error;
    try {
        // The source takes the system id last, after the plan. Both ids are plain ints, so
        // swapping them would still compile.
        co_await source->uploadMission(isArduPilot(autopilot), linkId, std::move(plan), systemId);
    } catch (...) {
        error = std::current_exception();
    }
    // Still null when the transfer succeeded, because only the handler sets it.
    if (error) co_return fail(mapTransportError(error));
    co_return Result<void>{};
}

QCoro::Task<Result<void>> uploadReconPatrol(std::shared_ptr<MissionDataSource> source, int linkId, int systemId,
                                            ReconMission recon, AutopilotKind autopilot) {
    // Only the track is tested; the other contents of the recon mission go to the source as they
    // are.
    if (recon.racetrack.empty()) co_return fail(Failure::invalidInput(QStringLiteral("recon track is empty")));
    std::exception_ptr error;
    try {
        co_await source->uploadReconMission(isArduPilot(autopilot), linkId, std::move(recon), systemId);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) co_return fail(mapTransportError(error));
    co_return Result<void>{};
}

QCoro::Task<Result<MissionPlan>> downloadPlan(std::shared_ptr<MissionDataSource> source, int linkId, int systemId,
                                              AutopilotKind autopilot) {
    std::exception_ptr error;
    try {
        co_return co_await source->downloadMission(isArduPilot(autopilot), linkId, systemId);
    } catch (const MissionNotRepresentableException& e) {
        co_return fail(Failure::unrepresentableMission(e.detail()));
    } catch (...) {
        error = std::current_exception();
    }
    // Reached only through the catch-all handler, since success and the handler above it both
    // return.
    co_return fail(mapTransportError(error));
}

QCoro::Task<Result<void>> clearMission(std::shared_ptr<MissionDataSource> source, int linkId, int systemId) {
    std::exception_ptr error;
    try {
        co_await source->clearVehicleMission(linkId, systemId);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) co_return fail(mapTransportError(error));
    co_return Result<void>{};
}

}  // namespace

MissionRepositoryImpl::MissionRepositoryImpl(std::shared_ptr<MissionDataSource> dataSource)
    : _dataSource(std::move(dataSource)) {}

QCoro::Task<Result<void>> MissionRepositoryImpl::upload(int linkId, int systemId, MissionPlan plan,
                                                        AutopilotKind autopilot) {
    // Deliberately a plain function: as a coroutine it would read _dataSource through this, which
    // may be gone by the time it resumes.
    return uploadPlan(_dataSource, linkId, systemId, std::move(plan), autopilot);
}

QCoro::Task<Result<void>> MissionRepositoryImpl::uploadRecon(int linkId, int systemId, ReconMission recon,
                                                             AutopilotKind autopilot) {
    return uploadReconPatrol(_dataSource, linkId, systemId, std::move(recon), autopilot);
}

QCoro::Task<Result<MissionPlan>> MissionRepositoryImpl::download(int linkId, int systemId, AutopilotKind autopilot) {
    return downloadPlan(_dataSource, linkId, systemId, autopilot);
}

QCoro::Task<Result<void>> MissionRepositoryImpl::clearVehicle(int linkId, int systemId) {
    return clearMission(_dataSource, linkId, systemId);
}

}  // namespace kestrix
