// The actuators section with its motor-test panel over the real core, against a simulated PX4
// quad: the switch behind its confirmation, a slider held up for a second and let go.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWindow>

#include "event_wait.h"
#include "mavlink/enums.h"
#include "mission_param_rig.h"
#include "native/actuator_test_ffi_data_source.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "vehicle_setup/actuators/actuator_test_bloc.h"
#include "vehicle_setup/actuators/actuator_test_repository_impl.h"
#include "vehicle_setup/actuators/actuator_testing_panel.h"
#include "vehicle_setup/actuators/actuators_view.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
namespace mav = kestrix::mavlink;

// Returns the centre of the slider's handle in the slider's own coordinates. QSlider's own
// initStyleOption is protected, so the fields that the style needs to place the handle are filled
// in here by hand from the slider's current state.
QPoint handleOf(QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    // A vertical slider with its minimum at the bottom is drawn with upsideDown set. Without it
    // the style would work out the handle of a slider at its minimum at the top end, and the press
    // below would miss the handle.
    option.upsideDown = true;
    option.subControls = QStyle::SC_SliderHandle;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

TEST(MotorTestPanelEndToEnd, AHeldSliderIsKeptAliveAndLettingGoSendsOneStop) {
    MissionParamRig rig;
    sim::VehicleConfig vehicle;
    vehicle.autopilot = sim::Autopilot::px4;
    const int link = rig.addVehicle(vehicle);
    ASSERT_TRUE(rig.startAndWaitForVehicles());
    auto params = rig.parameters();
    auto paramRepo = std::make_shared<VehicleParameterRepositoryImpl>([params] { return params; }, 150ms, 30s,
                                                                      systemClock());
    VehicleConfigBloc setup(VehicleTarget{link, 1, AutopilotKind::px4, {}}, false,
                            std::make_shared<SyncVehicleParameters>(paramRepo),
                            std::make_shared<GetVehicleIdentity>(paramRepo),
                            std::make_shared<WriteVehicleParameter>(paramRepo));
    setup.add(VehicleConfigStarted{});
    ASSERT_TRUE(waitUntil([&] { return setup.state().status == VehicleConfigStatus::ready; }, 30s));
    setup.add(VehicleConfigSectionSelected{VehicleConfigSection::actuators, std::nullopt, std::nullopt});

    auto source = std::make_shared<ActuatorTestFfiDataSource>(rig.session());
    auto tests = std::make_shared<ActuatorTestRepositoryImpl>([source] { return source; });
    ActuatorsView view(&setup, tests);
    view.resize(1100, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* panel = view.findChild<ActuatorTestingPanel*>();
    // The panel may not exist yet when the window is first exposed, so the search is repeated and
    // the pointer assigned inside the condition. Once the wait succeeds, panel is not null.
    ASSERT_TRUE(waitUntil([&] { return (panel = view.findChild<ActuatorTestingPanel*>()) != nullptr; }, 2s));

    // The click only opens the confirmation. The state turns enabled after the dialog's own button
    // is pressed, so both steps are waited for in turn.
    QTest::mouseClick(panel->enableSwitch(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel->confirmDialog() != nullptr; }, 2s));
    QTest::mouseClick(panel->confirmDialog()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.motorTest()->state().enabled; }, 2s));

    // Picks the actuator tests out of everything the vehicle received, in order of arrival. In
    // this command param[1] is the timeout in seconds and param[4] the output function, where 2 is
    // the second motor.
    auto actuatorTests = [&] {
        std::vector<sim::ReceivedCommand> out;
        for (const auto& c : rig.withVehicle(0, [](sim::Vehicle& v) { return v.received_commands(); })) {
            if (c.command == mav::MavCmd::ACTUATOR_TEST) out.push_back(c);
        }
        return out;
    };

    // Held up for a second.
    QSlider* slider = panel->slider(QStringLiteral("Motor 2"))->slider();
    QWindow* window = view.windowHandle();
    // The mouse events go to the window, not to the slider, so the handle's position is mapped to
    // the view, which is the top-level widget.
    const QPoint grip = slider->mapTo(&view, handleOf(slider));
    QTest::mousePress(window, Qt::LeftButton, {}, grip);
    QTest::mouseMove(window, grip - QPoint(0, 40));
    // Shows that the drag reached the motor-test state before the time is measured. Y grows
    // downwards, so subtracting 40 moved the handle up.
    ASSERT_GT(view.motorTest()->state().valueOf(2), 0.0);
    QElapsedTimer held;
    held.start();
    // This is just the holding time: the condition turns true at 1000 ms, well within the 2 s
    // limit, so the result is not checked.
    waitUntil([&] { return held.elapsed() >= 1000; }, 2s);
    QTest::mouseRelease(window, Qt::LeftButton, {}, grip - QPoint(0, 40));
    // The test for an empty list comes first because back() needs an element. A timeout of zero
    // marks the stop.
    ASSERT_TRUE(waitUntil([&] { return !actuatorTests().empty() && actuatorTests().back().param[1] == 0.0f; }, 2s));
    // Gives late commands time to arrive. A run sent after the stop would then be the last entry
    // and a second stop would fall among the runs, and either one breaks the checks below.
    pause(600ms);

    const auto sent = actuatorTests();
    ASSERT_GE(sent.size(), 2u);
    const auto runs = sent.size() - 1;
    // Seven to thirteen sends in a second are about 143 to 77 ms apart, so several fall within one
    // 0.5 s timeout and the motor does not run out between them.
    EXPECT_GE(runs, 7u);
    EXPECT_LE(runs, 13u);
    for (std::size_t i = 0; i < runs; ++i) {
        EXPECT_FLOAT_EQ(sent[i].param[1], 0.5f);
        EXPECT_EQ(static_cast<int>(sent[i].param[4]), 2);
    }
    EXPECT_EQ(static_cast<int>(sent.back().param[4]), 2);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_FALSE(view.motorTest()->state().anyRunning());
}

}  // namespace
}  // namespace kestrix::e2e
