// The actuators section over the real core against a simulated PX4 vehicle: an edit made in the
// section while a motor runs stops it on the vehicle, and identification started from the
// outputs panel ends as pending edits, nothing written.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "event_wait.h"
#include "mavlink/enums.h"
#include "mission_param_rig.h"
#include "native/actuator_test_ffi_data_source.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "vehicle_config_over_rig.h"
#include "vehicle_setup/actuators/actuator_test_bloc.h"
#include "vehicle_setup/actuators/actuator_test_repository_impl.h"
#include "vehicle_setup/actuators/actuators_view.h"
#include "vehicle_setup/actuators/motor_identify_cubit.h"
#include "vehicle_setup/actuators/output_groups_panel.h"
#include "vehicle_setup/controls/config_number_field.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
namespace mav = kestrix::mavlink;

// Drives the actuators section on screen and checks the result at the other end, in the commands
// the simulated vehicle received. Members are destroyed in reverse order of declaration, so the
// view goes first, then the bloc it holds by raw pointer, and the rig under both goes last; keep
// that order when adding members.
class ActuatorsViewEndToEnd : public ::testing::Test {
  protected:
    // An ASSERT that fails in here makes gtest skip the test body, so the tests can use setup and
    // tests without checking them.
    void SetUp() override {
        sim::VehicleConfig vehicle;
        vehicle.autopilot = sim::Autopilot::px4;
        link = rig.addVehicle(vehicle);
        ASSERT_TRUE(rig.startAndWaitForVehicles());
        target = VehicleTarget{link, 1, AutopilotKind::px4, {}};
        setup = vehicleConfigOverRig(rig, target);
        setup->add(VehicleConfigStarted{});
        setup->add(VehicleConfigSectionSelected{VehicleConfigSection::actuators, std::nullopt, std::nullopt});
        // Events are queued, so nothing can be read from the state right after add(); the view is
        // built over a bloc that has reached ready.
        ASSERT_TRUE(waitUntil([&] { return setup->state().status == VehicleConfigStatus::ready; }, 30s));
        auto source = std::make_shared<ActuatorTestFfiDataSource>(rig.session());
        // The repository asks for its source through a function. The lambda holds its own
        // shared_ptr, which keeps the source alive after SetUp returns.
        tests = std::make_shared<ActuatorTestRepositoryImpl>([source] { return source; });
    }

    // Call this before enableTest(), which goes through view->motorTest(). That holder is not
    // there as soon as the view is shown, hence the wait for it to become non-null.
    void open(MotorTestViews views) {
        view = std::make_unique<ActuatorsView>(setup.get(), tests, nullptr, 1.0, std::move(views));
        view->resize(1100, 700);
        view->show();
        ASSERT_TRUE(waitUntil([&] { return view->motorTest() != nullptr; }, 10s));
    }

    // Reads the vehicle's whole command log on each call and keeps the actuator tests. The log
    // covers the time since start-up, so the counts taken from it can grow but not fall.
    std::vector<sim::ReceivedCommand> received() {
        std::vector<sim::ReceivedCommand> out;
        for (const auto& c : rig.withVehicle(0, [](sim::Vehicle& v) { return v.received_commands(); })) {
            if (c.command == mav::MavCmd::ACTUATOR_TEST) out.push_back(c);
        }
        return out;
    }
    // Commands for an output: running ones have a duration, stops none.
    int count(int output, bool running) {
        int n = 0;
        for (const auto& c : received()) {
            // The param array counts from 0: [4] holds the output number and [1] the duration. A
            // command with [4] = 2 and a duration above 0 counts for count(2, true), one with
            // duration 0 for count(2, false).
            if (static_cast<int>(c.param[4]) == output && (c.param[1] > 0) == running) ++n;
        }
        return n;
    }
    void enableTest() {
        view->motorTest()->add(ActuatorTestEnabled{true});
        ASSERT_TRUE(waitUntil([&] { return view->motorTest()->state().enabled; }, 10s));
    }

    MissionParamRig rig;
    int link = 0;
    VehicleTarget target;
    std::unique_ptr<VehicleConfigBloc> setup;
    std::shared_ptr<ActuatorTestRepositoryImpl> tests;
    std::unique_ptr<ActuatorsView> view;
};

// Ties three things to one keystroke: the motor test gives up, the vehicle gets a single stop, and
// the typed value waits as a pending edit.
TEST_F(ActuatorsViewEndToEnd, AnEditWhileAMotorRunsStopsItOnTheVehicle) {
    open({});
    ASSERT_TRUE(view->geometryPanel());
    enableTest();
    view->motorTest()->add(ActuatorTestMotorChanged{2, 0.3});
    // One command would show that the motor started; three show that the command is being repeated
    // while it runs, which is what the silence after the stop is measured against.
    ASSERT_TRUE(waitUntil([&] { return count(2, true) >= 3; }, 3s));
    // Without this check, the single stop counted below could have been sent before the edit.
    EXPECT_EQ(count(2, false), 0);

    // The operator types a new minimum for MAIN 1 in the outputs table.
    auto* minimum = view->findChild<ConfigNumberField*>("field-PWM_MAIN_MIN1");
    ASSERT_TRUE(minimum);
    minimum->box()->setFocus();
    minimum->box()->setText(QStringLiteral("1050"));
    // The text is committed by Return; setText() alone is no keystroke of the operator.
    QTest::keyClick(minimum->box(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return count(2, false) == 1; }, 2s));
    EXPECT_FALSE(view->motorTest()->state().enabled);
    // Taken once the stop has arrived, then compared after 600 ms, so a repeat still being sent
    // would raise the count.
    const int running = count(2, true);
    pause(600ms);
    EXPECT_EQ(count(2, true), running);  // no keep-alive after the stop
    EXPECT_EQ(count(2, false), 1);
    // The edit that stopped the motor is itself kept, and the empty write list shows that it was
    // not sent to the vehicle.
    EXPECT_EQ(setup->state().pending.value(QStringLiteral("PWM_MAIN_MIN1")), 1050.0);
    EXPECT_TRUE(setup->state().writes.isEmpty());
}

// Runs the identification without its dialog, through the callback in MotorTestViews. The
// vehicle's command log tells which motor is turning, and the clicks are a fixed list.
TEST_F(ActuatorsViewEndToEnd, IdentificationFromTheOutputsPanelEndsAsPendingEdits) {
    MotorTestViews views;
    // Stands in for the dialog: clicks 3, 4, 1, 2 as each motor is seen turning at 15 %.
    views.identify = [&](QWidget*, const MotorTestViews::MakeIdentifyHolder& make,
                         const std::vector<MotorGeometry>& motors) -> std::optional<MotorAssignmentEdits> {
        EXPECT_EQ(motors.size(), 4u);
        auto holder = make();
        // Index 0 is the answer for motor 1. Motor 1 seen at position 3 gives output 1 the
        // function 100 + 3 = 103; motors 2, 3 and 4 give 104, 101 and 102 in the same way.
        const int clicks[] = {3, 4, 1, 2};
        for (int motor = 1; motor <= 4; ++motor) {
            // Waiting for two running commands of this very motor keeps a click from being counted
            // for the previous one. ASSERT cannot be used in a lambda that returns a value, so a
            // timeout leaves with nullopt.
            if (!waitUntil([&] { return count(motor, true) >= 2; }, 10s)) return std::nullopt;
            holder->choose(clicks[motor - 1]);
        }
        // The edits are taken while the holder is still open and handed back after it is closed.
        auto edits = holder->edits();
        holder->close();
        return edits;
    };
    open(views);
    enableTest();
    QPushButton* identify = view->outputsPanel()->identifyButton();
    ASSERT_TRUE(identify);
    // Clicking a disabled button does nothing in Qt, so the click has to wait for the button.
    ASSERT_TRUE(waitUntil([&] { return identify->isEnabled(); }, 10s));
    identify->click();
    ASSERT_TRUE(waitUntil([&] { return setup->state().pending.size() == 4; }, 30s));
    for (const auto& c : received()) {
        // Stops are left out because the 15 % applies to running commands.
        if (c.param[1] > 0) {
            EXPECT_FLOAT_EQ(c.param[0], 0.15f);
        }
    }
    // Copied into a vector of pairs so that one comparison covers names, values and order, and a
    // failure prints the whole list.
    std::vector<std::pair<QString, double>> pending(setup->state().pending.begin(), setup->state().pending.end());
    EXPECT_EQ(pending, (std::vector<std::pair<QString, double>>{
                           {"PWM_MAIN_FUNC1", 103}, {"PWM_MAIN_FUNC2", 104}, {"PWM_MAIN_FUNC3", 101}, {"PWM_MAIN_FUNC4", 102}}));
    EXPECT_TRUE(setup->state().writes.isEmpty());
    // Pending edits switch the test off; the test's holder takes that in its own turn.
    EXPECT_TRUE(waitUntil([&] { return !view->motorTest()->state().enabled; }, 10s));
}

}  // namespace
}  // namespace kestrix::e2e
