// The motor test of the setup page dragged with the mouse, over the real core, against simulated
// vehicles that behave as the real autopilots do: an ArduCopter arms itself while a motor test
// runs. The knob stays under the pointer, nothing moves the panel while it is held, the vehicle
// gets the throttle that was dragged (and never more), and letting go stops the motor.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWindow>
#include <algorithm>

#include "event_wait.h"
#include "mavlink/enums.h"
#include "mission_param_rig.h"
#include "native/actuator_test_ffi_data_source.h"
#include "screenshot_support.h"
#include "vehicle_config_over_rig.h"
#include "vehicle_setup/actuators/actuator_test_bloc.h"
#include "vehicle_setup/actuators/actuator_test_repository_impl.h"
#include "vehicle_setup/actuators/actuator_testing_panel.h"
#include "vehicle_setup/actuators/actuators_view.h"
#include "vehicle_setup/page/vehicle_config_page.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
namespace mav = kestrix::mavlink;

struct DragCase {
    const char* name;
    sim::Autopilot autopilot;
    VehicleConfigSection section;
    QString slider;
    std::uint16_t command;
    int index;    // what the command names: ArduPilot's test order, PX4's motor function
    int output;   // the output (0-based) the vehicle drives
    int idle;     // its PWM when nothing runs
};

class MotorTestDrag : public ::testing::TestWithParam<DragCase> {
  protected:
    void SetUp() override {
        const DragCase& c = GetParam();
        sim::VehicleConfig vehicle;
        vehicle.autopilot = c.autopilot;
        vehicle.realistic = true;
        link = rig.addVehicle(vehicle);
        // The quad "+" of ArduCopter's own simulation: test order 1 is output 3.
        if (c.autopilot == sim::Autopilot::ardupilot) {
            rig.withVehicle(0, [](sim::Vehicle& v) { return v.set_param("FRAME_TYPE", 0); });
        }
        ASSERT_TRUE(rig.startAndWaitForVehicles());
        const auto autopilot = c.autopilot == sim::Autopilot::px4 ? AutopilotKind::px4 : AutopilotKind::arduPilot;
        setup = vehicleConfigOverRig(rig, VehicleTarget{link, 1, autopilot, {}});
        page = std::make_unique<VehicleConfigPage>(setup);
        auto source = std::make_shared<ActuatorTestFfiDataSource>(rig.session());
        page->setActuatorTests(std::make_shared<ActuatorTestRepositoryImpl>([source] { return source; }));
        // The vehicle's armed flag, as the application relays it to the page.
        armedRelay = rig.missions()->telemetryStream().listen([this](const VehicleTelemetry& t) {
            if (t.state.vehicle.system != 1) return;
            sawArmed = sawArmed || t.state.armed;
            if (page) page->setArmed(t.state.armed);
        });
        page->resize(1280, 800);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        ASSERT_TRUE(waitUntil([&] { return setup->state().status == VehicleConfigStatus::ready; }, 30s));
        setup->add(VehicleConfigSectionSelected{c.section, std::nullopt, std::nullopt});
        ASSERT_TRUE(waitUntil([&] { return (panel = page->findChild<ActuatorTestingPanel*>()) != nullptr; }, 5s));
        view = page->findChild<ActuatorsView*>();
        ASSERT_NE(view, nullptr);
    }

    void TearDown() override {
        armedRelay = {};
        page.reset();
    }

    std::vector<sim::ReceivedCommand> tests() {
        std::vector<sim::ReceivedCommand> out;
        for (const auto& c : rig.withVehicle(0, [](sim::Vehicle& v) { return v.received_commands(); })) {
            if (c.command == GetParam().command) out.push_back(c);
        }
        return out;
    }
    // The throttle fraction a motor-test command carries; none for a stop.
    std::optional<double> throttleOf(const sim::ReceivedCommand& c) const {
        if (GetParam().command == mav::MavCmd::DO_MOTOR_TEST) {
            if (c.param[3] == 0) return std::nullopt;
            return c.param[2] / 100.0;
        }
        if (std::isnan(c.param[0])) return std::nullopt;
        return c.param[0];
    }
    std::uint16_t output() {
        return rig.withVehicle(0, [](sim::Vehicle& v) { return v.snapshot().servo_outputs; })[GetParam().output];
    }

    // Pixels of knob travel from 0 to full throttle.
    static int spanOf(DeadManSlider* slider) {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.subControls = QStyle::SC_SliderGroove;
        const QRect groove =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
        return groove.height() - slider->handleRect().height();
    }

    MissionParamRig rig{systemClock(), 1.0};  // a motor test's timing is the vehicle's, unhurried
    int link = 0;
    std::shared_ptr<VehicleConfigBloc> setup;
    std::unique_ptr<VehicleConfigPage> page;
    Subscription armedRelay;
    bool sawArmed = false;
    ActuatorTestingPanel* panel = nullptr;
    ActuatorsView* view = nullptr;
};

TEST_P(MotorTestDrag, TheDraggedThrottleReachesTheVehicleAndNothingMovesUnderThePointer) {
    const DragCase& c = GetParam();
    test::DarkTheme theme;
    QTest::mouseClick(panel->enableSwitch(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel->confirmDialog() != nullptr; }, 2s));
    QTest::mouseClick(panel->confirmDialog()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->motorTest()->state().enabled; }, 2s));
    pause(200ms);  // the switch's own layout settles before the hand goes to the slider

    TestSlider* column = panel->slider(c.slider);
    ASSERT_NE(column, nullptr);
    DeadManSlider* slider = column->slider();
    QWindow* window = page->windowHandle();
    const auto panelTop = [&] { return panel->mapTo(page.get(), QPoint(0, 0)); };
    const QPoint panelAt = panelTop();
    QPoint pointer = slider->mapTo(page.get(), slider->handleRect().center());
    const int span = spanOf(slider);
    ASSERT_GT(span, 40);

    // Pressed on the knob and dragged up 12 px in three moves, as a hand does.
    QTest::mousePress(window, Qt::LeftButton, {}, pointer);
    for (int step = 0; step < 3; ++step) {
        pointer -= QPoint(0, 4);
        QTest::mouseMove(window, pointer);
        pause(150ms);
        EXPECT_EQ(panelTop(), panelAt) << "the panel moved during the drag";
        const QPoint knob = slider->mapTo(page.get(), slider->handleRect().center());
        EXPECT_LE(std::abs(knob.y() - pointer.y()), 2) << "the knob left the pointer";
    }
    // Held: the vehicle runs the motor (an ArduCopter arms itself meanwhile).
    const double dragged = 12.0 / span;
    ASSERT_TRUE(waitUntil([&] { return output() > c.idle; }, 3s));
    if (c.autopilot == sim::Autopilot::ardupilot) {
        ASSERT_TRUE(waitUntil([&] { return view->notice() != nullptr; }, 3s)) << "the vehicle never armed";
        EXPECT_TRUE(sawArmed);
    }
    pause(600ms);
    EXPECT_EQ(panelTop(), panelAt) << "the panel moved while the knob was held";
    const QPoint knob = slider->mapTo(page.get(), slider->handleRect().center());
    EXPECT_LE(std::abs(knob.y() - pointer.y()), 2);
    if (const auto dir = test::screenshotDir()) {
        test::saveScreenshot(page->grab().toImage(), (std::string("motor_test_drag_") + c.name + ".png").c_str());
    }
    const int driven = output();
    EXPECT_NEAR(driven, 1000 + 1000 * dragged, 25);

    QTest::mouseRelease(window, Qt::LeftButton, {}, pointer);
    ASSERT_TRUE(waitUntil([&] { return !tests().empty() && !throttleOf(tests().back()); }, 2s));
    ASSERT_TRUE(waitUntil([&] { return output() == c.idle; }, 3s)) << "the motor runs on after letting go";

    double most = 0;
    for (const auto& sent : tests()) {
        EXPECT_EQ(static_cast<int>(c.command == mav::MavCmd::DO_MOTOR_TEST ? sent.param[0] : sent.param[4]), c.index);
        if (const auto throttle = throttleOf(sent)) most = std::max(most, *throttle);
    }
    EXPECT_GT(most, dragged - 0.03);
    EXPECT_LE(most, dragged + 0.03) << "more throttle was sent than was dragged";
    EXPECT_EQ(slider->value(), 0);
    EXPECT_FALSE(view->motorTest()->state().anyRunning());
    EXPECT_EQ(panelTop(), panelAt);
}

INSTANTIATE_TEST_SUITE_P(
    BothAutopilots, MotorTestDrag,
    ::testing::Values(DragCase{"ardupilot", sim::Autopilot::ardupilot, VehicleConfigSection::motors,
                               QStringLiteral("Motor 3"), mav::MavCmd::DO_MOTOR_TEST, 1, 2, 1000},
                      DragCase{"px4", sim::Autopilot::px4, VehicleConfigSection::actuators, QStringLiteral("Motor 1"),
                               mav::MavCmd::ACTUATOR_TEST, 1, 0, 900}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrix::e2e
