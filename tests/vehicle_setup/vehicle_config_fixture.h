#pragma once

// A vehicle configuration bloc fed by a fake parameter repository, loaded with one complete
// parameter set: the starting point of the setup panel tests.

#include <gtest/gtest.h>

#include <memory>

#include "fake_vehicle_parameters.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix::test {

class VehicleConfigFixture : public ::testing::Test {
  protected:
    void start(AutopilotKind kind, ParameterValues values) {
        repo = std::make_shared<FakeVehicleParameters>();
        repo->identity.systemId = 1;
        bloc = std::make_unique<VehicleConfigBloc>(
            VehicleTarget{1, 1, kind, {}}, false, std::make_shared<SyncVehicleParameters>(repo),
            std::make_shared<GetVehicleIdentity>(repo), std::make_shared<WriteVehicleParameter>(repo));
        bloc->add(VehicleConfigStarted{});
        pump();
        repo->snapshots.add(ParameterSet(values, {}, 1, 1, ParameterSyncStatus::complete));
        pump();
    }

    std::shared_ptr<FakeVehicleParameters> repo;
    std::unique_ptr<VehicleConfigBloc> bloc;
};

}  // namespace kestrix::test
