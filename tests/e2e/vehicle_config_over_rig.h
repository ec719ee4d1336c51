/*
 * Builds the setup state holder for the end-to-end tests from a rig and a target vehicle. The
 * rig's parameter source feeds one repository, and the sync, identity and write use cases share
 * it. The caller owns the result and adds VehicleConfigStarted when it wants the work to begin.
 */
#pragma once

#include <chrono>
#include <memory>

#include "core/clock.h"
#include "mission_param_rig.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix::e2e {

// The setup state holder over the rig's parameter service, wired as the application wires it;
// not started yet.
inline std::unique_ptr<VehicleConfigBloc> vehicleConfigOverRig(MissionParamRig& rig,
                                                               const VehicleTarget& target) {
    using namespace std::chrono_literals;
    auto source = rig.parameters();
    // The lambda holds its own copy of source, so each call hands the repository the same one.
    auto repo = std::make_shared<VehicleParameterRepositoryImpl>([source] { return source; }, 150ms, 30s,
                                                                 systemClock());
    return std::make_unique<VehicleConfigBloc>(target, false, std::make_shared<SyncVehicleParameters>(repo),
                                               std::make_shared<GetVehicleIdentity>(repo),
                                               std::make_shared<WriteVehicleParameter>(repo));
}

}  // namespace kestrix::e2e
