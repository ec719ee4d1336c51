// Motor tests and PX4 autotune over the real core: the application's data sources send them,
// the simulated vehicle receives the autopilot's own command and its answers come back.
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
#include "native/tuning_telemetry_ffi_data_source.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
namespace mav = kestrix::mavlink;

// Runs each test against both autopilots, whose commands for a motor test differ while the
// application's call stays the same. The constructor subscribes before the vehicle starts, so no
// answer can slip by.
class ActuatorEndToEnd : public ::testing::TestWithParam<sim::Autopilot> {
  protected:
    ActuatorEndToEnd() {
        subscriptions.push_back(
            actuators.acks().listen([this](const ActuatorTestAckModel& a) { actuatorAcks.push_back(a); }));
        link = rig.connectAndStartVehicle();
    }

    bool isPx4() const { return GetParam() == sim::Autopilot::px4; }

    // Position and home must both have arrived before a test starts; false means they did not
    // within 5 s.
    bool waitForVehicle() {
        return waitUntil(
            [&] {
                return rig.lastTelemetryWith({VehicleState::positionBit, VehicleState::homeBit}).has_value();
            },
            5s);
    }

    std::vector<sim::ReceivedCommand> received(std::uint16_t command) {
        std::vector<sim::ReceivedCommand> out;
        for (const auto& c : rig.receivedCommands()) {
            if (c.command == command) {
                out.push_back(c);
            }
        }
        return out;
    }

    // Sends the test and waits for its answer; the answer, if one came.
    std::optional<ActuatorTestAckModel> testMotor(int motor, double throttle,
                                                  std::chrono::microseconds duration) {
        // Earlier answers stay in the list, so the old size is the index of the first answer to
        // come after this send.
        const std::size_t before = actuatorAcks.size();
        try {
            actuators.send(ActuatorTestCommand{ActuatorTestKind::motor, motor, throttle, duration}, link, 1);
        } catch (const std::exception& e) {
            // A refused send is recorded as a failure here, while a timeout below only returns an
            // empty result, which callers must assert on.
            ADD_FAILURE() << e.what();
            return std::nullopt;
        }
        if (!waitUntil([&] { return actuatorAcks.size() > before; }, 5s)) {
            return std::nullopt;
        }
        return actuatorAcks[before];
    }

    // Member order matters: the data source needs the rig's session, so the rig comes first. The
    // subscriptions come last and are destroyed first, so no handler can write to the answer list
    // once it is gone.
    LoopbackRig rig{GetParam()};
    int link = 0;
    ActuatorTestFfiDataSource actuators{rig.session()};
    std::vector<ActuatorTestAckModel> actuatorAcks;
    std::vector<Subscription> subscriptions;
};

TEST_P(ActuatorEndToEnd, MotorThreeAtFifteenPercentForHalfASecondThenStop) {
    ASSERT_TRUE(waitForVehicle());
    const auto run = testMotor(3, 0.15, 500ms);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(*run, (ActuatorTestAckModel{link, 1, ActuatorTestOutcome::accepted}));
    // A duration of zero is the stop request, whatever throttle is passed with it.
    const auto stop = testMotor(3, 0.15, 0us);
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->outcome, ActuatorTestOutcome::accepted);

    if (isPx4()) {
        const auto sent = received(mav::MavCmd::ACTUATOR_TEST);
        ASSERT_EQ(sent.size(), 2u);  // each once: the application repeats tests itself
        // PX4 takes the throttle as a fraction and the time in seconds: 0.15 and 500 ms become
        // 0.15 and 0.5. A stop is sent as NaN with a time of 0, so it needs isnan, as NaN equals
        // nothing.
        EXPECT_FLOAT_EQ(sent[0].param[0], 0.15f);
        EXPECT_FLOAT_EQ(sent[0].param[1], 0.5f);
        EXPECT_EQ(sent[0].param[4], 3.0f);  // motor 3
        EXPECT_TRUE(std::isnan(sent[1].param[0]));
        EXPECT_EQ(sent[1].param[1], 0.0f);
        EXPECT_EQ(sent[1].target_component, 1);
    } else {
        const auto sent = received(mav::MavCmd::DO_MOTOR_TEST);
        ASSERT_EQ(sent.size(), 2u);
        // ArduPilot takes the motor number first and the throttle in percent, so 0.15 becomes 15.
        // A stop is sent as zero throttle for zero seconds.
        EXPECT_EQ(sent[0].param[0], 3.0f);
        EXPECT_EQ(sent[0].param[1], 0.0f);  // throttle in percent
        EXPECT_FLOAT_EQ(sent[0].param[2], 15.0f);
        EXPECT_FLOAT_EQ(sent[0].param[3], 0.5f);
        EXPECT_EQ(sent[1].param[2], 0.0f);
        EXPECT_EQ(sent[1].param[3], 0.0f);
        EXPECT_EQ(sent[1].target_component, 1);
    }
}

TEST_P(ActuatorEndToEnd, TestsGoOnWhileACommandWaitsAndAnArmedVehicleRefuses) {
    ASSERT_TRUE(waitForVehicle());
    // The arm command stays unanswered for a while: the vehicle's one command slot is taken.
    rig.scriptCommand(mav::MavCmd::COMPONENT_ARM_DISARM,
                      sim::ScriptedAnswer{sim::ScriptedAck{mav::MavResult::ACCEPTED, 0, 10s}});
    ASSERT_TRUE(outcomeOf(rig.source().sendMissionRun(MissionRunCommand::arm, link, 1, 0, 0, 0, 0)).finished);
    // Accepted although the arm command is still pending, which shows that motor tests do not
    // queue behind it.
    const auto whileWaiting = testMotor(1, 0.1, 500ms);
    ASSERT_TRUE(whileWaiting.has_value());
    EXPECT_EQ(whileWaiting->outcome, ActuatorTestOutcome::accepted);

    ASSERT_TRUE(waitUntil([&] { return rig.snapshot().armed; }, 5s));
    const auto armed = testMotor(1, 0.1, 500ms);
    ASSERT_TRUE(armed.has_value());
    // The same refusal by an armed vehicle arrives as a different result from each autopilot, and
    // the application keeps the two apart.
    EXPECT_EQ(armed->outcome, isPx4() ? ActuatorTestOutcome::denied : ActuatorTestOutcome::failed);
}

INSTANTIATE_TEST_SUITE_P(Autopilots, ActuatorEndToEnd,
                         ::testing::Values(sim::Autopilot::px4, sim::Autopilot::ardupilot),
                         [](const auto& info) {
                             // The name becomes part of the test name, where GoogleTest allows
                             // only letters, digits and underscores.
                             return info.param == sim::Autopilot::px4 ? "Px4" : "ArduPilot";
                         });

// Uses PX4 alone. As in the fixture above, the subscriptions are declared last so that they end
// before the list they fill.
class AutotuneEndToEnd : public ::testing::Test {
  protected:
    AutotuneEndToEnd() {
        subscriptions.push_back(
            tuning.autotuneAcks().listen([this](const AutotuneAckModel& a) { acks.push_back(a); }));
        link = rig.connectAndStartVehicle();
    }

    // There is no separate start call: the same request starts tuning when the vehicle allows it
    // and reads the progress afterwards. Returns the first answer after the request, or nothing
    // after 5 s.
    std::optional<AutotuneReply> poll() {
        const std::size_t before = acks.size();
        tuning.requestAutotune(link, 1);
        if (!waitUntil([&] { return acks.size() > before; }, 5s)) {
            return std::nullopt;
        }
        return acks[before].reply;
    }

    LoopbackRig rig{sim::Autopilot::px4};
    int link = 0;
    TuningTelemetryFfiDataSource tuning{rig.session()};
    std::vector<AutotuneAckModel> acks;
    std::vector<Subscription> subscriptions;
};

TEST_F(AutotuneEndToEnd, RefusedOnTheGroundThenRunningWithRisingProgressInFlight) {
    ASSERT_TRUE(waitUntil(
        [&] {
            return rig.lastTelemetryWith({VehicleState::positionBit, VehicleState::homeBit}).has_value();
        },
        5s));
    const auto ground = poll();
    ASSERT_TRUE(ground.has_value());
    EXPECT_EQ(ground->outcome, AutotuneOutcome::refused);

    ASSERT_TRUE(outcomeOf(rig.source().sendMissionRun(MissionRunCommand::arm, link, 1, 0, 0, 0, 0)).finished);
    ASSERT_TRUE(waitUntil([&] { return rig.snapshot().armed; }, 5s));
    // Being armed and having answered the command are separate events, so takeoff waits for the
    // final answer as well.
    ASSERT_TRUE(waitUntil([&] { return rig.finalAck(1).has_value(); }, 5s));
    ASSERT_TRUE(
        outcomeOf(rig.source().sendMissionRun(MissionRunCommand::takeoff, link, 1, 0, 0, 20, 0)).finished);
    ASSERT_TRUE(waitUntil([&] { return rig.snapshot().landed_state == mav::MavLandedState::IN_AIR; }, 10s));

    const auto started = poll();
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->outcome, AutotuneOutcome::running);
    EXPECT_EQ(started->progress, 0);
    // 20 simulated seconds of tuning pass in about one real second.
    QElapsedTimer wait;
    wait.start();
    // The condition is only a timer: 400 ms of real time is about 8 of the 20 simulated seconds,
    // enough for progress to rise while tuning is still running.
    waitUntil([&] { return wait.elapsed() > 400; }, 1s);
    const auto later = poll();
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->outcome, AutotuneOutcome::running);
    ASSERT_TRUE(later->progress.has_value());
    EXPECT_GT(*later->progress, 0);

    const auto commands = rig.receivedCommands();
    const auto sent = std::count_if(commands.begin(), commands.end(), [](const sim::ReceivedCommand& c) {
        return c.command == mav::MavCmd::DO_AUTOTUNE_ENABLE;
    });
    // The poll refused on the ground counts too: one there and two in flight.
    EXPECT_EQ(sent, 3);  // one per poll, none repeated by the core
}

}  // namespace
}  // namespace kestrix::e2e
