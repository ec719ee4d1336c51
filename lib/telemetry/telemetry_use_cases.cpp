/*
 * Unpacks each command's parameter struct into the repository's positional arguments.
 */
#include "telemetry/telemetry_use_cases.h"

namespace kestrix {

QCoro::Task<Result<void>> SendMissionRun::call(SendMissionRunParams params) const {
    // Passed in the repository's order, altitude first, not in the struct's; the compiler cannot
    // tell these doubles apart.
    return _repository->sendMissionRun(params.command, params.linkId, params.systemId, params.altitude,
                                       params.latitude, params.longitude, params.speed);
}

QCoro::Task<Result<void>> SetFlightMode::call(SetFlightModeParams params) const {
    return _repository->setFlightMode(params.linkId, std::move(params.mode), params.systemId);
}

}  // namespace kestrix
