// The motor-test state holder over the real core against the simulated vehicle: what the
// vehicle receives while a slider is up, on its release and when the vehicle arms mid-test.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "event_wait.h"
#include "loopback_rig.h"
#include "mavlink/enums.h"
#include "native/actuator_test_ffi_data_source.h"
#include "vehicle_setup/actuators/actuator_test_bloc.h"
#include "vehicle_setup/actuators/actuator_test_repository_impl.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
namespace mav = kestrix::mavlink;

std::vector<MotorGeometry> quad() {
    std::vector<MotorGeometry> motors;
    const int testOrders[] = {1, 3, 4, 2};
    for (int n = 1; n <= 4; ++n) {
        MotorGeometry m;
        m.number = n;
        m.testOrder = testOrders[n - 1];
        motors.push_back(m);
    }
    return motors;
}

class MotorTestEndToEnd : public ::testing::TestWithParam<sim::Autopilot> {
  protected:
    MotorTestEndToEnd() {
        link = rig.connectAndStartVehicle();
        auto source = std::make_shared<ActuatorTestFfiDataSource>(rig.session());
        auto repository = std::make_shared<ActuatorTestRepositoryImpl>([source] { return source; });
        const auto autopilot = isPx4() ? AutopilotKind::px4 : AutopilotKind::arduPilot;
        bloc = std::make_unique<ActuatorTestBloc>(false, quad(), repository, VehicleTarget{link, 1, autopilot, {}});
    }

    bool isPx4() const { return GetParam() == sim::Autopilot::px4; }
    std::uint16_t testCommand() const { return isPx4() ? mav::MavCmd::ACTUATOR_TEST : mav::MavCmd::DO_MOTOR_TEST; }

    std::vector<sim::ReceivedCommand> tests() {
        std::vector<sim::ReceivedCommand> out;
        for (const auto& c : rig.receivedCommands()) {
            if (c.command == testCommand()) out.push_back(c);
        }
        return out;
    }
    // Duration (s) and the output the vehicle was asked to run.
    float durationOf(const sim::ReceivedCommand& c) const { return isPx4() ? c.param[1] : c.param[3]; }
    int outputOf(const sim::ReceivedCommand& c) const {
        return static_cast<int>(isPx4() ? c.param[4] : c.param[0]);
    }
    bool armedInTelemetry() const {
        return !rig.telemetry.empty() && rig.telemetry.back().state.armed;
    }
    void wait(std::chrono::milliseconds span) {
        QElapsedTimer timer;
        timer.start();
        waitUntil([&] { return timer.elapsed() >= span.count(); }, span + 1s);
    }
    void enable() {
        ASSERT_TRUE(waitUntil(
            [&] { return rig.lastTelemetryWith({VehicleState::positionBit, VehicleState::homeBit}).has_value(); },
            5s));
        bloc->add(ActuatorTestEnabled{true});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().enabled; }, 1s));
    }

    LoopbackRig rig{GetParam()};
    int link = 0;
    std::unique_ptr<ActuatorTestBloc> bloc;
};

TEST_P(MotorTestEndToEnd, ASliderUpIsResentEvery100MsAndItsReleaseSendsOneStop) {
    enable();
    bloc->add(ActuatorTestMotorChanged{2, 0.3});
    wait(1000ms);
    bloc->add(ActuatorTestMotorChanged{2, 0.0});
    ASSERT_TRUE(waitUntil([&] { return !tests().empty() && durationOf(tests().back()) == 0.0f; }, 2s));
    wait(600ms);  // nothing after the stop

    const auto sent = tests();
    ASSERT_GE(sent.size(), 2u);
    const auto runs = sent.size() - 1;
    // About ten commands in the second: a keep-alive every 100 ms, each asking for 500 ms.
    EXPECT_GE(runs, 7u);
    EXPECT_LE(runs, 13u);
    const int output = isPx4() ? 2 : 3;  // ArduPilot addresses motor 2 by its test order
    for (std::size_t i = 0; i < runs; ++i) {
        EXPECT_FLOAT_EQ(durationOf(sent[i]), 0.5f);
        EXPECT_EQ(outputOf(sent[i]), output);
    }
    EXPECT_EQ(durationOf(sent.back()), 0.0f);
    EXPECT_EQ(outputOf(sent.back()), output);
}

TEST_P(MotorTestEndToEnd, ArmingTheVehicleDuringATestStopsIt) {
    enable();
    bloc->add(ActuatorTestMotorChanged{1, 0.2});
    wait(300ms);
    ASSERT_TRUE(outcomeOf(rig.source().sendMissionRun(MissionRunCommand::arm, link, 1, 0, 0, 0, 0)).finished);
    ASSERT_TRUE(waitUntil([&] { return armedInTelemetry(); }, 5s));
    if (!isPx4()) {
        // ArduPilot's own arming for its test is expected: the report counts once the test's
        // 2 s window after its last command is over, i.e. only when the test is no longer running.
        bloc->add(ActuatorTestMotorChanged{1, 0.0});
        wait(100ms);
    }
    // The setup page forwards the vehicle's armed flag.
    bloc->add(ActuatorTestArmedChanged{true});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().armed; }, 4s));
    EXPECT_FALSE(bloc->state().anyRunning());
    const auto count = tests().size();
    ASSERT_GT(count, 0u);
    EXPECT_EQ(durationOf(tests().back()), 0.0f);
    wait(400ms);
    EXPECT_EQ(tests().size(), count);
    bloc->add(ActuatorTestMotorChanged{1, 0.2});  // sliders are off while armed
    wait(300ms);
    EXPECT_EQ(tests().size(), count);
}

TEST_P(MotorTestEndToEnd, ArduPilotTestsOneMotorAtATimeInTestOrder) {
    if (isPx4()) GTEST_SKIP() << "PX4 runs motors together";
    enable();
    bloc->add(ActuatorTestMotorChanged{2, 0.2});
    wait(250ms);
    bloc->add(ActuatorTestMotorChanged{3, 0.2});
    wait(250ms);
    bloc->add(ActuatorTestStopAll{});
    ASSERT_TRUE(waitUntil([&] { return durationOf(tests().back()) == 0.0f && outputOf(tests().back()) == 4; }, 2s));

    // Motor 2 (test order 3) runs, is stopped, then motor 3 (test order 4) runs alone.
    const auto sent = tests();
    std::vector<std::pair<int, bool>> seen;  // output, is stop; repeats folded
    for (const auto& c : sent) {
        const std::pair<int, bool> entry{outputOf(c), durationOf(c) == 0.0f};
        if (seen.empty() || seen.back() != entry) seen.push_back(entry);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{3, false}, {3, true}, {4, false}, {4, true}}));
}

INSTANTIATE_TEST_SUITE_P(Autopilots, MotorTestEndToEnd, ::testing::Values(sim::Autopilot::px4, sim::Autopilot::ardupilot),
                         [](const auto& info) { return info.param == sim::Autopilot::px4 ? "Px4" : "ArduPilot"; });

}  // namespace
}  // namespace kestrix::e2e
