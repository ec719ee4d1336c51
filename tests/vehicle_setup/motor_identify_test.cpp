/*
 * Steps MotorIdentifyCubit through its run: it spins one motor at a time, takes the position where
 * the user saw it turn, and finally offers new output functions. motorOutputs first reduces an
 * actuator config to a map from motor number to output name, which the cubit receives. A fake
 * repository records the commands sent and a fake clock drives the repeats, so time passes only
 * when a test advances it. Several tests end on the last recorded command, since leaving a
 * spinning motor by whatever way must send a stop.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/fake_clock.h"
#include "fake_actuator_test_repository.h"
#include "vehicle_setup/actuators/motor_identify_cubit.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;

// The spin command the cubit is expected to send, built whole so that recorded commands can be
// compared by equality.
ActuatorTestCommand run(int index) { return ActuatorTestCommand{ActuatorTestKind::motor, index, 0.15, 500ms}; }
using test::stop;

// The name serves both the channel and its function field; nullopt stands for an output whose
// function has no value.
OutputChannel channel(const QString& name, std::optional<double> function) {
    EditableField field;
    field.name = name;
    field.value = function;
    return OutputChannel{name, {{OutputColumn::function, field}}};
}

OutputGroup group(const QString& name, bool enabled, std::vector<OutputChannel> channels) {
    OutputGroup g;
    g.name = name;
    g.enabled = enabled;
    g.subgroups.push_back(OutputSubgroup{std::nullopt, {OutputColumn::function}, std::move(channels)});
    return g;
}

// Motor n is function 100 + n, here on output n, so motors and outputs start out in the same
// order.
ActuatorConfig mainQuad() {
    ActuatorConfig config;
    config.groups.push_back(group("PWM MAIN", true,
                                  {channel("PWM_MAIN_FUNC1", 101), channel("PWM_MAIN_FUNC2", 102),
                                   channel("PWM_MAIN_FUNC3", 103), channel("PWM_MAIN_FUNC4", 104)}));
    return config;
}

// Motor 1 comes from PWM AUX because the SIM_GZ group is disabled. 102.4 counts as 102, so output
// 1 takes motor 2 ahead of output 2. Function 112 is motor 12, the last one accepted; 113, 201 and
// an output without a value give nothing.
TEST(MotorOutputs, FirstOutputOfAMotorWinsAndDisabledGroupsGiveNone) {
    ActuatorConfig config;
    config.groups.push_back(group("SIM_GZ", false, {channel("SIM_GZ_EC_FUNC1", 101)}));
    config.groups.push_back(group("PWM MAIN", true,
                                  {channel("PWM_MAIN_FUNC1", 102.4), channel("PWM_MAIN_FUNC2", 102),
                                   channel("PWM_MAIN_FUNC3", 201), channel("PWM_MAIN_FUNC4", std::nullopt),
                                   channel("PWM_MAIN_FUNC5", 112), channel("PWM_MAIN_FUNC6", 113)}));
    config.groups.push_back(group("PWM AUX", true, {channel("PWM_AUX_FUNC1", 101)}));
    EXPECT_EQ(motorOutputs(config),
              (MotorOutputs{{1, "PWM_AUX_FUNC1"}, {2, "PWM_MAIN_FUNC1"}, {12, "PWM_MAIN_FUNC5"}}));
}

class MotorIdentifyTest : public ::testing::Test {
  protected:
    // On a second call the new cubit is built before the old one is destroyed. The old run must
    // therefore have ended, or its closing stop would be recorded after the new run's first
    // command.
    void create(const ActuatorConfig& config, std::vector<int> positions = {1, 2, 3, 4}) {
        cubit = std::make_unique<MotorIdentifyCubit>(motorOutputs(config), std::move(positions), repo,
                                                     VehicleTarget{1, 1, AutopilotKind::px4, {}}, clock);
    }

    FakeClock clock;
    // Takes the clock declared above it. The cubit comes last, so it is destroyed while both still
    // exist and can send its stop.
    std::shared_ptr<test::FakeActuatorTestRepository> repo = std::make_shared<test::FakeActuatorTestRepository>(clock);
    std::unique_ptr<MotorIdentifyCubit> cubit;
};

TEST_F(MotorIdentifyTest, ClicksBecomeOutputFunctionEdits) {
    create(mainQuad());
    // Creation alone sends the first command; the clock has not moved yet. The 300 ms after it add
    // three more, one per 100 ms.
    EXPECT_EQ(repo->commands(), (std::vector{run(1)}));
    clock.advance(300ms);
    EXPECT_EQ(repo->commands(), (std::vector{run(1), run(1), run(1), run(1)}));

    // Motors spin in the order 1 to 4. Motor 1 is seen at position 3, so its output PWM_MAIN_FUNC1
    // becomes 100 + 3 = 103.
    for (int position : {3, 4, 1, 2}) cubit->choose(position);
    EXPECT_EQ(cubit->state().phase, IdentifyPhase::done);
    EXPECT_EQ(repo->since(4), (std::vector{stop(1), run(2), stop(2), run(3), stop(3), run(4), stop(4)}));
    EXPECT_EQ(cubit->edits(), (MotorAssignmentEdits{{"PWM_MAIN_FUNC1", 103},
                                                    {"PWM_MAIN_FUNC2", 104},
                                                    {"PWM_MAIN_FUNC3", 101},
                                                    {"PWM_MAIN_FUNC4", 102}}));
    EXPECT_TRUE(cubit->editsAreOneToOne());
    clock.advance(300ms);
    // The 4 runs from the start plus the 7 commands checked above.
    EXPECT_EQ(repo->sent.size(), 11u);  // nothing spins once done
}

TEST_F(MotorIdentifyTest, OwnPositionsSkipsAndRepeatedClicks) {
    create(mainQuad());
    cubit->choose(1);
    cubit->choose(1);  // taken: ignored
    // Steps count from 0, so the second click on position 1 has not moved past motor 2.
    EXPECT_EQ(cubit->state().step, 1);
    cubit->choose(2);
    cubit->skip();
    cubit->choose(4);
    EXPECT_EQ(cubit->state().phase, IdentifyPhase::done);
    EXPECT_EQ(cubit->state().observed, (MotorObservations{{1, 1}, {2, 2}, {4, 4}}));
    // The motors that were seen turned at their own positions and motor 3 was skipped, so no
    // function changes.
    EXPECT_TRUE(cubit->edits().empty());
}

// Mend: a skipped motor keeps its function, so a click that hands its number to another
// output would leave one motor on two outputs; such a result is not offered.
TEST_F(MotorIdentifyTest, AResultThatIsNotOneToOneIsNotOffered) {
    create(mainQuad());
    cubit->skip();     // motor 1 keeps 101
    cubit->choose(1);  // motor 2's output would become 101 too
    cubit->choose(3);
    cubit->choose(4);
    EXPECT_EQ(cubit->edits(), (MotorAssignmentEdits{{"PWM_MAIN_FUNC2", 101}}));
    EXPECT_FALSE(cubit->editsAreOneToOne());
}

TEST_F(MotorIdentifyTest, WithoutMotorOutputsNothingSpinsAndASkipEndsIt) {
    create(ActuatorConfig{});
    EXPECT_FALSE(cubit->state().current().has_value());
    cubit->skip();
    EXPECT_EQ(cubit->state().phase, IdentifyPhase::done);
    EXPECT_TRUE(repo->sent.empty());
}

TEST_F(MotorIdentifyTest, ARefusalStopsTheMotorAndEndsTheRun) {
    create(mainQuad());
    repo->reply(ActuatorTestOutcome::denied);
    EXPECT_EQ(cubit->state().phase, IdentifyPhase::stopped);
    EXPECT_EQ(cubit->state().refusal, ActuatorTestOutcome::denied);
    EXPECT_EQ(repo->commands().back(), stop(1));
    // Three repeat intervals pass, yet the stop stays the last command: the repeats ended with the
    // run.
    clock.advance(300ms);
    EXPECT_EQ(repo->commands().back(), stop(1));
    cubit->choose(2);
    EXPECT_EQ(cubit->state().step, 0);
}

// Mends: arming and a command that cannot be sent stop the run like a refusal.
TEST_F(MotorIdentifyTest, ArmingOrAFailedSendStopsTheRun) {
    create(mainQuad());
    cubit->choose(2);
    cubit->armedChanged(true);
    EXPECT_EQ(cubit->state().phase, IdentifyPhase::stopped);
    EXPECT_EQ(repo->commands().back(), stop(2));

    create(mainQuad());
    clock.advance(100ms);
    repo->failure = Failure::link(QStringLiteral("gone"));
    // Only spin commands fail, so the stop that follows the failure can still get through.
    repo->failOnly = [](const ActuatorTestCommand& c) { return !c.isStop(); };
    clock.advance(100ms);
    EXPECT_EQ(cubit->state().phase, IdentifyPhase::stopped);
    ASSERT_TRUE(cubit->state().failure.has_value());
    EXPECT_EQ(repo->commands().back(), stop(1));
}

TEST_F(MotorIdentifyTest, StoppingOrClosingWhileSpinningStopsTheMotor) {
    create(mainQuad());
    cubit->stop();
    EXPECT_EQ(cubit->state().phase, IdentifyPhase::stopped);
    EXPECT_EQ(repo->commands().back(), stop(1));

    create(mainQuad());
    cubit->choose(1);
    // Counted after motor 2 has started, so what follows is only what destroying the cubit sends.
    const auto before = repo->sent.size();
    cubit.reset();
    EXPECT_EQ(repo->since(before), (std::vector{stop(2)}));
}

}  // namespace
}  // namespace kestrix
