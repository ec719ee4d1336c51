/*
 * Feeds events to ActuatorTestBloc and checks both its state and the commands that reach a fake
 * repository, on a clock that moves only when a test moves it. A test creates the bloc, enables
 * it, then adds slider or armed events; each helper pumps so the event is handled before anything
 * is read. Running motors are repeated by keep-alives and have to be stopped on a zero slider,
 * arming, a refusal, a failed send, disabling or destruction. PX4 motors are addressed by number
 * and may run together, ArduPilot ones by test order and one at a time.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/fake_clock.h"
#include "fake_actuator_test_repository.h"
#include "fake_vehicle_parameters.h"
#include "vehicle_setup/actuators/actuator_test_bloc.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::pump;
using test::run;
using test::stop;

// Four motors; on ArduPilot their test orders differ from their numbers.
std::vector<MotorGeometry> quad() {
    std::vector<MotorGeometry> motors;
    const int testOrders[] = {1, 3, 4, 2};
    for (int n = 1; n <= 4; ++n) {
        MotorGeometry m;
        m.number = n;
        // Motors 1, 2, 3 and 4 get orders 1, 3, 4 and 2. Only motor 1 has the same value for both,
        // so a command for another motor shows which of the two was used.
        m.testOrder = testOrders[n - 1];
        motors.push_back(m);
    }
    return motors;
}

class ActuatorTestBlocTest : public ::testing::Test {
  protected:
    void create(AutopilotKind autopilot, bool armed = false) {
        bloc = std::make_unique<ActuatorTestBloc>(armed, quad(), repo, VehicleTarget{1, 1, autopilot, {}}, clock);
    }
    void enable() {
        bloc->add(ActuatorTestEnabled{true});
        pump();
    }
    void add(ActuatorTestEvent event) {
        bloc->add(std::move(event));
        pump();
    }
    void advance(Clock::Duration by) {
        // Step by the tick so each keep-alive event runs before the next tick.
        for (auto left = by; left > 0ms; left -= 10ms) {
            // The last step takes what is left: 25 ms is advanced as 10, 10 and 5.
            clock.advance(std::min(left, Clock::Duration{10ms}));
            pump();
        }
    }
    const ActuatorTestState& state() const { return bloc->state(); }

    // Declared first because the repository's initialiser uses it. The bloc comes last and so is
    // destroyed first, while the clock and the repository it was given still exist.
    FakeClock clock;
    // Shared with the bloc and kept here too, so the commands sent while the bloc is being
    // destroyed can still be read afterwards.
    std::shared_ptr<test::FakeActuatorTestRepository> repo = std::make_shared<test::FakeActuatorTestRepository>(clock);
    std::unique_ptr<ActuatorTestBloc> bloc;
};

TEST_F(ActuatorTestBlocTest, ASliderUpIsKeptAliveEvery100MsAndItsReturnSendsOneStop) {
    create(AutopilotKind::px4);
    enable();
    add(ActuatorTestMotorChanged{2, 0.3});
    EXPECT_EQ(repo->commands(), (std::vector{run(2, 0.3)}));
    EXPECT_EQ(state().values, (MotorValues{{2, 0.3}}));

    advance(300ms);
    // One command goes out at once and three more at 100, 200 and 300 ms.
    ASSERT_EQ(repo->sent.size(), 4u);
    for (std::size_t i = 1; i < repo->sent.size(); ++i) {
        EXPECT_EQ(repo->sent[i].command, run(2, 0.3));
        EXPECT_EQ(repo->sent[i].at - repo->sent[i - 1].at, 100ms);
    }

    add(ActuatorTestMotorChanged{2, 0.0});
    EXPECT_EQ(repo->commands().back(), stop(2));
    EXPECT_TRUE(state().values.empty());
    const auto count = repo->sent.size();
    // Long enough for five keep-alives, so a timer left running after the last slider went down
    // would show.
    advance(500ms);
    EXPECT_EQ(repo->sent.size(), count);
}

TEST_F(ActuatorTestBlocTest, NothingIsSentWhileDisabledArmedOrForAnUnknownMotor) {
    create(AutopilotKind::px4);
    add(ActuatorTestMotorChanged{1, 0.5});  // not enabled
    enable();
    add(ActuatorTestMotorChanged{7, 0.5});  // not in the list
    // Both events are dropped, not stored for later: the one sent before enabling must not start
    // motor 1 once the test is switched on.
    EXPECT_TRUE(repo->sent.empty());
    EXPECT_TRUE(state().values.empty());

    add(ActuatorTestMotorChanged{1, 1.7});
    EXPECT_EQ(repo->commands(), (std::vector{run(1, 1.0)}));
    // Values hold what the slider said; only the command is clamped.
    EXPECT_EQ(state().valueOf(1), 1.7);
}

TEST_F(ActuatorTestBlocTest, ArduPilotRunsOneMotorAtATimeByTestOrder) {
    create(AutopilotKind::arduPilot);
    enable();
    add(ActuatorTestMotorChanged{1, 0.2});
    add(ActuatorTestMotorChanged{3, 0.4});
    // The stop for motor 1 goes out before the next run, so two motors never turn together. Motor
    // 3 has test order 4, hence run(4), while the state below stays keyed by motor number 3.
    EXPECT_EQ(repo->commands(), (std::vector{run(1, 0.2), stop(1), run(4, 0.4)}));
    EXPECT_EQ(state().values, (MotorValues{{3, 0.4}}));

    add(ActuatorTestAllChanged{0.5});  // no all-motors control on ArduPilot
    EXPECT_EQ(repo->sent.size(), 3u);
    EXPECT_EQ(state().allMotors, 0.0);
}

TEST_F(ActuatorTestBlocTest, AllMotorsOnPx4) {
    create(AutopilotKind::px4);
    enable();
    add(ActuatorTestAllChanged{0.25});
    // The shared slider becomes one command per motor, which is why stopping below adds four more
    // and makes eight.
    EXPECT_EQ(repo->commands(), (std::vector{run(1, 0.25), run(2, 0.25), run(3, 0.25), run(4, 0.25)}));
    EXPECT_EQ(state().values.size(), 4u);
    EXPECT_EQ(state().allMotors, 0.25);
    add(ActuatorTestStopAll{});
    EXPECT_EQ(repo->commands().size(), 8u);
    EXPECT_EQ(repo->commands().back(), stop(4));
    EXPECT_TRUE(state().values.empty());
    EXPECT_EQ(state().allMotors, 0.0);
}

TEST_F(ActuatorTestBlocTest, ArmingStopsEverythingOutsideArduPilotsOwnWindow) {
    struct Case {
        AutopilotKind autopilot;
        Clock::Duration armedAfter;
        bool stops;
    };
    for (const Case c : {Case{AutopilotKind::px4, 100ms, true}, Case{AutopilotKind::arduPilot, 1500ms, false},
                         Case{AutopilotKind::arduPilot, 2500ms, true}}) {
        // Names the failing case in the output: the last four digits are the delay in
        // milliseconds, the digits before them the autopilot's enum value.
        SCOPED_TRACE(static_cast<int>(c.autopilot) * 10000 + c.armedAfter.count());
        repo = std::make_shared<test::FakeActuatorTestRepository>(clock);
        create(c.autopilot);
        enable();
        add(ActuatorTestMotorChanged{2, 0.3});
        // A stop is no send of a running command: the window counts from the run.
        add(ActuatorTestMotorChanged{2, 0.0});
        // One jump is enough here, because the motor is already stopped and no keep-alive has to
        // be handled on the way.
        clock.advance(c.armedAfter);
        pump();
        add(ActuatorTestArmedChanged{true});
        // PX4 counts the report at once. ArduPilot arms itself for a motor test, so a report 1500
        // ms after the run is put down to that, while one at 2500 ms is real arming.
        EXPECT_EQ(state().armed, c.stops);
        // Tries another run to show the effect of the armed flag and not just its value: it is
        // refused when the report counted and starts when it did not.
        add(ActuatorTestMotorChanged{1, 0.3});
        EXPECT_EQ(state().anyRunning(), !c.stops);
        // Ends this case's bloc, and any motor it still runs, before the next case swaps the
        // repository.
        bloc.reset();
    }
}

TEST_F(ActuatorTestBlocTest, ArmingWhileAMotorRunsOnPx4SendsItsStop) {
    create(AutopilotKind::px4);
    enable();
    add(ActuatorTestMotorChanged{3, 0.3});
    add(ActuatorTestArmedChanged{true});
    // Being armed blocks runs but must not block the stop, or the motor would go on until its last
    // command ran out.
    EXPECT_EQ(repo->commands().back(), stop(3));
    EXPECT_TRUE(state().values.empty());
    const auto count = repo->sent.size();
    advance(300ms);
    EXPECT_EQ(repo->sent.size(), count);
}

// Mend: an armed report ignored as ArduPilot's own arming is looked at again when the window
// closes; still armed with no test running counts as armed.
TEST_F(ActuatorTestBlocTest, AnArmedReportIgnoredInTheSelfArmWindowCountsOnceTheWindowEnds) {
    create(AutopilotKind::arduPilot);
    enable();
    add(ActuatorTestMotorChanged{2, 0.3});
    add(ActuatorTestArmedChanged{true});
    EXPECT_FALSE(state().armed);
    advance(1000ms);  // keep-alives hold the window open
    EXPECT_FALSE(state().armed);
    EXPECT_TRUE(state().anyRunning());
    add(ActuatorTestMotorChanged{2, 0.0});
    // The last keep-alive went out at 1000 ms, so this reaches 1900 ms after it and is still
    // inside the window. The next 200 ms make 2100 and pass its end. No new armed report is added
    // in between; the bloc has to look again by itself.
    advance(1900ms);
    EXPECT_FALSE(state().armed);
    advance(200ms);
    EXPECT_TRUE(state().armed);
    add(ActuatorTestMotorChanged{2, 0.3});
    EXPECT_FALSE(state().anyRunning());

    add(ActuatorTestArmedChanged{false});
    EXPECT_FALSE(state().armed);
}

TEST_F(ActuatorTestBlocTest, ADisarmWithinTheWindowCancelsTheLaterCheck) {
    create(AutopilotKind::arduPilot);
    enable();
    add(ActuatorTestMotorChanged{2, 0.3});
    add(ActuatorTestArmedChanged{true});
    add(ActuatorTestMotorChanged{2, 0.0});
    add(ActuatorTestArmedChanged{false});
    // Well past the end of the window, so a check left over from the armed report would have set
    // the flag by now.
    advance(3000ms);
    EXPECT_FALSE(state().armed);
}

TEST_F(ActuatorTestBlocTest, ARefusalStopsEverythingUntilAnAcceptance) {
    create(AutopilotKind::px4);
    enable();
    add(ActuatorTestMotorChanged{1, 0.3});
    add(ActuatorTestMotorChanged{2, 0.3});
    repo->reply(ActuatorTestOutcome::denied);
    pump();
    EXPECT_EQ(state().refusal, ActuatorTestOutcome::denied);
    EXPECT_TRUE(state().values.empty());
    // Copied once so that both iterators below belong to the same vector.
    const auto commands = repo->commands();
    // The refusal does not say which motor it was for, so both running motors get a stop.
    EXPECT_EQ(std::vector(commands.end() - 2, commands.end()), (std::vector{stop(1), stop(2)}));

    repo->reply(ActuatorTestOutcome::accepted);
    pump();
    EXPECT_FALSE(state().refusal.has_value());
}

TEST_F(ActuatorTestBlocTest, ACoreWithoutTheFeatureShowsTheFailureAndNothingRuns) {
    create(AutopilotKind::px4);
    enable();
    repo->failure = Failure::unsupported(QStringLiteral("no actuator test"));
    add(ActuatorTestMotorChanged{1, 0.3});
    ASSERT_TRUE(state().failure.has_value());
    EXPECT_EQ(state().failure->kind, FailureKind::Unsupported);
    // The value is dropped along with the failed send, so no keep-alive goes on repeating it.
    EXPECT_TRUE(state().values.empty());

    // The repository would still fail. Switching off and on clears the shown failure because
    // neither step has anything to send.
    add(ActuatorTestEnabled{false});
    add(ActuatorTestEnabled{true});
    EXPECT_FALSE(state().failure.has_value());
}

// Mend: a failed send stops every motor that may be running, not only the one it was for.
TEST_F(ActuatorTestBlocTest, AFailedSendStopsEveryMotorThatMayRun) {
    create(AutopilotKind::px4);
    enable();
    add(ActuatorTestMotorChanged{1, 0.3});
    repo->failure = Failure::link(QStringLiteral("gone"));
    // Only runs of motor 2 fail. Stops still get through, so the test can see them.
    repo->failOnly = [](const ActuatorTestCommand& c) { return c.index == 2 && !c.isStop(); };
    add(ActuatorTestMotorChanged{2, 0.3});
    EXPECT_EQ(repo->commands().back(), stop(1));
    EXPECT_TRUE(state().values.empty());
    EXPECT_EQ(state().failure->kind, FailureKind::Link);

    // All motors: those commanded before the failure get their stops too.
    add(ActuatorTestEnabled{false});
    add(ActuatorTestEnabled{true});
    repo->failOnly = [](const ActuatorTestCommand& c) { return c.index == 3 && !c.isStop(); };
    const auto before = repo->sent.size();
    add(ActuatorTestAllChanged{0.2});
    // A failed send is not recorded, so run(3) is absent. Motor 3 never started and gets no stop,
    // and motor 4 is not tried after the failure.
    EXPECT_EQ(repo->since(before),
              (std::vector{run(1, 0.2), run(2, 0.2), stop(1), stop(2)}));
    EXPECT_TRUE(state().values.empty());

    // A keep-alive that cannot be sent stops the rest.
    add(ActuatorTestEnabled{false});
    add(ActuatorTestEnabled{true});
    // The failure is lifted so both motors really start; it comes back afterwards to hit a
    // keep-alive and not the first command.
    repo->failOnly = {};
    repo->failure.reset();
    add(ActuatorTestMotorChanged{1, 0.3});
    add(ActuatorTestMotorChanged{3, 0.3});
    repo->failure = Failure::link(QStringLiteral("gone"));
    repo->failOnly = [](const ActuatorTestCommand& c) { return c.index == 3 && !c.isStop(); };
    advance(100ms);
    // Unlike a motor whose first command failed, motor 3 was already turning, so it needs a stop
    // as well.
    EXPECT_EQ(repo->commands().back(), stop(3));
    EXPECT_TRUE(state().values.empty());
}

TEST_F(ActuatorTestBlocTest, DisablingAndClosingStopRunningMotors) {
    create(AutopilotKind::px4);
    enable();
    add(ActuatorTestMotorChanged{1, 0.3});
    add(ActuatorTestEnabled{false});
    EXPECT_EQ(repo->commands().back(), stop(1));
    EXPECT_FALSE(state().enabled);

    enable();
    add(ActuatorTestMotorChanged{2, 0.3});
    add(ActuatorTestMotorChanged{4, 0.3});
    const auto before = repo->sent.size();
    // Destruction alone must send the stops, as nothing calls close() or disables the test first.
    bloc.reset();
    EXPECT_EQ(repo->since(before),
              (std::vector{stop(2), stop(4)}));
    // No timer may outlive the bloc: moving the clock now must neither send anything nor reach the
    // destroyed object.
    clock.advance(500ms);
    EXPECT_EQ(repo->sent.size(), before + 2);
}

}  // namespace
}  // namespace kestrix
