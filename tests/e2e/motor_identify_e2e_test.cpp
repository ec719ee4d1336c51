// Motor identification over the real core against a simulated PX4 vehicle: each motor output
// spins at 15 % in turn and the operator's clicks end as pending edits of the setup state.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "event_wait.h"
#include "mavlink/enums.h"
#include "mission_param_rig.h"
#include "native/actuator_test_ffi_data_source.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "vehicle_setup/actuators/actuator_test_repository_impl.h"
#include "vehicle_setup/actuators/motor_identify_cubit.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
namespace mav = kestrix::mavlink;

// The main outputs as the actuator configuration shows them, from the downloaded values.
ActuatorConfig mainOutputs(const ParameterSet& params) {
    OutputSubgroup subgroup;
    subgroup.columns = {OutputColumn::function};
    // All eight outputs are listed although only four drive motors. A channel carries just its
    // label and function field, so motorOutputs() has to pick the four from those.
    for (int n = 1; n <= 8; ++n) {
        EditableField function;
        function.name = QStringLiteral("PWM_MAIN_FUNC%1").arg(n);
        function.value = params[function.name];
        subgroup.channels.push_back(OutputChannel{QStringLiteral("MAIN %1").arg(n), {{OutputColumn::function, function}}});
    }
    OutputGroup group;
    group.name = QStringLiteral("PWM MAIN");
    group.subgroups.push_back(subgroup);
    ActuatorConfig config;
    config.groups.push_back(group);
    return config;
}

TEST(MotorIdentifyEndToEnd, EachOutputSpinsAtFifteenPercentAndClicksBecomePendingEdits) {
    MissionParamRig rig;
    sim::VehicleConfig vehicle;
    vehicle.autopilot = sim::Autopilot::px4;
    const int link = rig.addVehicle(vehicle);
    ASSERT_TRUE(rig.startAndWaitForVehicles());
    const VehicleTarget target{link, 1, AutopilotKind::px4, {}};

    auto params = rig.parameters();
    auto paramRepo = std::make_shared<VehicleParameterRepositoryImpl>([params] { return params; }, 150ms, 30s,
                                                                      systemClock());
    VehicleConfigBloc setup(target, false, std::make_shared<SyncVehicleParameters>(paramRepo),
                            std::make_shared<GetVehicleIdentity>(paramRepo),
                            std::make_shared<WriteVehicleParameter>(paramRepo));
    setup.add(VehicleConfigStarted{});
    // The values must be downloaded before mainOutputs() reads them from the state below.
    ASSERT_TRUE(waitUntil([&] { return setup.state().status == VehicleConfigStatus::ready; }, 30s));

    auto source = std::make_shared<ActuatorTestFfiDataSource>(rig.session());
    // The lambda holds its own shared pointer, so the data source lives as long as the lambda
    // does.
    auto tests = std::make_shared<ActuatorTestRepositoryImpl>([source] { return source; });
    const auto outputs = motorOutputs(mainOutputs(setup.state().params));
    ASSERT_EQ(outputs.size(), 4u);
    MotorIdentifyCubit identify(outputs, {1, 2, 3, 4}, tests, target);

    // Returns the ACTUATOR_TEST commands from the vehicle's whole history, not just the new ones,
    // so callers have to pick out the motor they mean.
    auto received = [&] {
        std::vector<sim::ReceivedCommand> out;
        for (const auto& c : rig.withVehicle(0, [](sim::Vehicle& v) { return v.received_commands(); })) {
            if (c.command == mav::MavCmd::ACTUATOR_TEST) out.push_back(c);
        }
        return out;
    };
    // The motor position clicked while each output spins: output 1 spins and position 3 is
    // clicked. PX4 numbers the motor functions from 101, so that click becomes 100 + 3 = 103 for
    // PWM_MAIN_FUNC1, as expected at the end.
    const int clicks[] = {3, 4, 1, 2};
    for (int motor = 1; motor <= 4; ++motor) {
        // At least two commands for this motor: the first and a keep-alive.
        ASSERT_TRUE(waitUntil(
            [&] {
                int n = 0;
                for (const auto& c : received()) {
                    // The param array counts from 0: param[4] is the motor to run, sent as a
                    // float, and param[1] is how long to run it. Stops have a duration of 0 and
                    // are left out, so only commands that keep the motor spinning are counted.
                    if (static_cast<int>(c.param[4]) == motor && c.param[1] > 0) ++n;
                }
                return n >= 2;
            },
            3s))
            << "motor " << motor;
        // Choosing moves the identification on to the next output, so it must wait until this
        // motor's keep-alive has been seen. After the fourth choice the phase is done at once,
        // with no further wait.
        identify.choose(clicks[motor - 1]);
    }
    EXPECT_EQ(identify.state().phase, IdentifyPhase::done);
    // Looks back over the commands for all four motors. Stops are skipped because only a running
    // command has to carry the 15 % throttle.
    for (const auto& c : received()) {
        if (c.param[1] > 0) {
            EXPECT_FLOAT_EQ(c.param[0], 0.15f);
        }
    }

    // Checked before the edits are handed over, as each output needs a motor of its own. The
    // clicks 3, 4, 1, 2 name each position once; 3, 3, 1, 2 would not.
    ASSERT_TRUE(identify.editsAreOneToOne());
    for (const auto& [name, value] : identify.edits()) setup.add(VehicleConfigParameterEdited{name, value});
    ASSERT_TRUE(waitUntil([&] { return setup.state().pending.size() == 4; }, 2s));
    // Copied into a vector of pairs so that names, values and order are compared in one step.
    std::vector<std::pair<QString, double>> pending(setup.state().pending.begin(), setup.state().pending.end());
    EXPECT_EQ(pending, (std::vector<std::pair<QString, double>>{{"PWM_MAIN_FUNC1", 103},
                                                               {"PWM_MAIN_FUNC2", 104},
                                                               {"PWM_MAIN_FUNC3", 101},
                                                               {"PWM_MAIN_FUNC4", 102}}));
}

}  // namespace
}  // namespace kestrix::e2e
