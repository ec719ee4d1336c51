/*
 * Checks how the bloc's state is turned into the state that the parameters table reads. One state
 * covers the combinations of edits and write results, and then calibration is swapped for arming
 * to compare the two lock reasons.
 */
#include <gtest/gtest.h>

#include "vehicle_setup/page/setup_parameters_source.h"
#include "vehicle_setup/core/vehicle_config_state.h"

namespace kestrix {
namespace {

// The parameters table colours values by these marks and locks edits by these flags, so what
// setup knows must reach it unchanged.
TEST(SetupParametersSourceState, CarriesEditOrderLocksAndWriteMarks) {
    VehicleConfigState state;
    state.target = VehicleTarget{3, 7, AutopilotKind::px4, {}};
    state.status = VehicleConfigStatus::ready;
    state.params = ParameterSet(ParameterValues{{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}}, {}, 4, 4, ParameterSyncStatus::complete);
    state.pending.set("B", 20);
    // B was edited before A, and the entries must come out in that order, not sorted by name.
    state.pending.set("A", 10);
    state.writes.set("A", ParameterWriteStatus::failed);
    state.writes.set("C", ParameterWriteStatus::sending);
    state.writes.set("D", ParameterWriteStatus::confirmed);
    state.writes.set("E", ParameterWriteStatus::failed);  // failed, but its edit was discarded since
    state.calibrating = true;

    const ParameterSetupState setup = parameterSetupStateOf(state);
    EXPECT_EQ(setup.target, state.target);
    EXPECT_EQ(setup.pending.entries(), (std::vector<ParameterValues::Entry>{{"B", 20}, {"A", 10}}));
    EXPECT_EQ(setup.params["D"], 4);
    // A has both an edit and a failed write, and the failure wins. C is marked as writing without
    // an edit, while a confirmed write leaves D unmarked.
    EXPECT_EQ(setup.fieldMark("A"), FieldMark::failed);
    EXPECT_EQ(setup.fieldMark("B"), FieldMark::pending);
    EXPECT_EQ(setup.fieldMark("C"), FieldMark::writing);
    EXPECT_EQ(setup.fieldMark("D"), FieldMark::none);
    EXPECT_EQ(setup.fieldMark("E"), FieldMark::none);
    EXPECT_TRUE(setup.calibrating);
    EXPECT_FALSE(setup.canEdit());
    EXPECT_EQ(parameterEditLockedReason(setup), QStringLiteral("校正進行中，參數無法修改。"));

    // With calibration over, arming is the only lock left to explain.
    state.calibrating = false;
    state.armed = true;
    EXPECT_EQ(parameterEditLockedReason(parameterSetupStateOf(state)),
              QStringLiteral("載具已解鎖，參數無法修改。上鎖後即可操作。"));
}

}  // namespace
}  // namespace kestrix
