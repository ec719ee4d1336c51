/*
 * Turns small hand-made parameter sets into actuator configurations and compares the servo
 * channels, frame geometry and frame fields that come out. The first tests call the ArduPilot
 * builder directly; later ones go through buildActuatorConfig, which picks the branch by
 * autopilot, and through actuatorsOf, which also takes in pending edits. Each test builds its own
 * parameters, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include "vehicle_setup/actuators/actuator_config_builder.h"
#include "vehicle_setup/actuators/ardupilot_actuator_builder.h"
#include "vehicle_setup/actuators/px4_actuator_builder.h"
#include "vehicle_setup/core/vehicle_config_state.h"

namespace kestrix {
namespace {

ParameterSet params(std::initializer_list<ParameterValues::Entry> entries) {
    return ParameterSet(ParameterValues(entries), {}, 0, 0, ParameterSyncStatus::complete);
}

// `more` is applied after the zeros, so it can replace one of them as well as add names:
// servos(16, {{"SERVO3_FUNCTION", 200}}) leaves channel 3 at 200 and the other fifteen at 0.
ParameterSet servos(int count, std::initializer_list<ParameterValues::Entry> more = {}) {
    ParameterValues values;
    for (int n = 1; n <= count; ++n) values.set(QStringLiteral("SERVO%1_FUNCTION").arg(n), 0);
    for (const auto& [name, value] : more) values.set(name, value);
    return ParameterSet(values, {}, 0, 0, ParameterSyncStatus::complete);
}

TEST(ArduPilotServoOutputs, ChannelsUpToTheFirstGapWithTheirChoices) {
    auto config = buildArduPilotActuators(servos(16, {{"SERVO3_FUNCTION", 200}}));
    ASSERT_EQ(config.groups.size(), 1u);
    const auto& group = config.groups[0];
    EXPECT_EQ(group.name, "SERVO");
    EXPECT_TRUE(group.enabled);
    const auto& channels = group.subgroups[0].channels;
    ASSERT_EQ(channels.size(), 16u);
    EXPECT_EQ(channels[15].label, "SERVO 16");
    // Channel 1 holds 0 and offers the plain list. Channel 3 holds 200, which has no name of its
    // own, so its list ends with an extra entry for that value.
    EXPECT_EQ(channels[0].field(OutputColumn::function)->choices.size(), 137u);
    EXPECT_EQ(channels[2].field(OutputColumn::function)->choices.back(),
              (std::pair<long long, QString>{200, "Function 200"}));
    // 30 is a position in the list, not the function number that the parameter stores.
    EXPECT_EQ(channels[0].field(OutputColumn::function)->choices[30].second, "Motor1");
    const auto* trim = channels[0].field(OutputColumn::trim);
    ASSERT_NE(trim, nullptr);  // made even though the vehicle lacks it
    EXPECT_FALSE(trim->value.has_value());
    EXPECT_EQ(trim->min, 500);
    EXPECT_EQ(channels[0].field(OutputColumn::reversed)->kind, FieldKind::boolean);

    ParameterValues gap;
    // SERVO5_FUNCTION is left out, so counting stops at 4 and channel 6 is not shown although its
    // parameter exists.
    for (int n : {1, 2, 3, 4, 6}) gap.set(QStringLiteral("SERVO%1_FUNCTION").arg(n), 0);
    EXPECT_EQ(buildArduPilotActuators(ParameterSet(gap, {}, 0, 0, ParameterSyncStatus::complete))
                  .groups[0]
                  .subgroups[0]
                  .channels.size(),
              4u);
    // With no servo function at all there is no group, rather than a group without channels.
    EXPECT_TRUE(buildArduPilotActuators(params({{"FRAME_CLASS", 1}})).groups.empty());
}

TEST(ArduPilotFrame, LayoutsByClassAndType) {
    // `motors` is 0 where a frame has a name but no drawable layout, so the name and the layout
    // are checked separately.
    struct Case {
        std::initializer_list<ParameterValues::Entry> values;
        QString airframe;
        std::size_t motors;
    };
    // A missing FRAME_TYPE still gives a quad its four motors, an unknown class falls back to its
    // number ("Frame 40"), and a missing class to a dash.
    const Case cases[] = {
        {{{"FRAME_CLASS", 1}, {"FRAME_TYPE", 1}}, "Quad", 4},
        {{{"FRAME_CLASS", 1}}, "Quad", 4},
        {{{"FRAME_CLASS", 1}, {"FRAME_TYPE", 2}}, "Quad", 0},
        {{{"FRAME_CLASS", 7}}, "Tri", 0},
        {{{"FRAME_CLASS", 2}, {"FRAME_TYPE", 1}}, "Hexa", 6},
        {{{"FRAME_CLASS", 3}, {"FRAME_TYPE", 14}}, "Octa", 8},
        {{{"FRAME_CLASS", 40}}, "Frame 40", 0},
        {{}, "—", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.airframe.toStdString());
        const auto g = buildArduPilotActuators(params(c.values)).geometry;
        EXPECT_EQ(g.kind, GeometryKind::arduPilotFrame);
        EXPECT_EQ(g.airframe, c.airframe);
        EXPECT_EQ(g.motors.size(), c.motors);
    }

    const auto x = buildArduPilotActuators(params({{"FRAME_CLASS", 1}, {"FRAME_TYPE", 1}})).geometry.motors;
    // x points forward and y to the right, in units of the arm length, so 0.707 on both axes is
    // 45° to the front right. The second motor sits diagonally opposite, at the rear left.
    EXPECT_NEAR(x[0].x, 0.707, 1e-3);
    EXPECT_NEAR(x[0].y, 0.707, 1e-3);
    EXPECT_TRUE(x[0].ccw);
    EXPECT_EQ(x[0].testOrder, 1);
    EXPECT_NEAR(x[1].x, -0.707, 1e-3);
    EXPECT_NEAR(x[1].y, -0.707, 1e-3);
    EXPECT_TRUE(x[1].ccw);
    // The test order runs clockwise from the front right, so the second motor in the list is the
    // third to be tested.
    EXPECT_EQ(x[1].testOrder, 3);
    const auto plus = buildArduPilotActuators(params({{"FRAME_CLASS", 1}})).geometry.motors;
    EXPECT_NEAR(plus[0].y, 1.0, 1e-9);  // 90°: to the right
    // On a plus frame the order starts at the front motor, which makes the right one second.
    EXPECT_EQ(plus[0].testOrder, 2);
}

TEST(ArduPilotFrame, QuadPlaneNamesAndFrameFields) {
    auto names = [](const ActuatorGeometry& g) {
        std::vector<QString> out;
        for (const auto& f : g.frameFields) out.push_back(f.name);
        return out;
    };
    // Without FRAME_CLASS the Q_ names are used throughout, so MOT_PWM_MIN is present but gets no
    // field.
    const auto q = buildArduPilotActuators(params({{"Q_FRAME_CLASS", 1}, {"Q_FRAME_TYPE", 1}, {"Q_M_PWM_TYPE", 42},
                                                  {"Q_M_PWM_MIN", 1000}, {"Q_M_SPIN_ARM", 0.1}, {"MOT_PWM_MIN", 1100}}));
    EXPECT_EQ(q.geometry.motors.size(), 4u);
    EXPECT_EQ(names(q.geometry),
              (std::vector<QString>{"Q_FRAME_CLASS", "Q_FRAME_TYPE", "Q_M_PWM_TYPE", "Q_M_PWM_MIN", "Q_M_SPIN_ARM"}));
    EXPECT_EQ(q.geometry.frameFields[2].choices.size(), 10u);  // an unknown current value is not added
    EXPECT_EQ(q.geometry.frameFields[4].decimals, 2);
    EXPECT_EQ(actuatorRebootParams(q), (QSet<QString>{"Q_FRAME_CLASS", "Q_FRAME_TYPE", "Q_M_PWM_TYPE"}));

    // Once FRAME_CLASS exists it outranks Q_FRAME_CLASS: the result is class 1, "Quad", not the
    // "Hexa" that class 2 would give.
    const auto plain = buildArduPilotActuators(params({{"Q_FRAME_CLASS", 2}, {"FRAME_CLASS", 1}, {"MOT_PWM_MIN", 1100}}));
    EXPECT_EQ(plain.geometry.airframe, "Quad");
    EXPECT_EQ(names(plain.geometry), (std::vector<QString>{"FRAME_CLASS", "MOT_PWM_MIN"}));
}

TEST(ActuatorConfigBuilder, ChoosesTheBranchByAutopilot) {
    const auto set = params({{"SYSID_THISMAV", 1}, {"FRAME_CLASS", 1}});
    EXPECT_EQ(buildActuatorConfig(AutopilotKind::unknown, set).geometry.kind, GeometryKind::arduPilotFrame);
    // A known autopilot outweighs the parameter names: the same set that was read as ArduPilot
    // above is unsupported for PX4.
    EXPECT_EQ(buildActuatorConfig(AutopilotKind::px4, set).geometry.kind, GeometryKind::unsupported);
    EXPECT_EQ(buildActuatorConfig(AutopilotKind::arduPilot, params({})).geometry.kind, GeometryKind::arduPilotFrame);
}

TEST(ActuatorConfigBuilder, TheSetupStateDerivesItFromTheEditsAndMarksFrameEditsForReboot) {
    VehicleConfigState state;
    state.target.autopilot = AutopilotKind::arduPilot;
    state.params = params({{"FRAME_CLASS", 1}, {"FRAME_TYPE", 1}, {"MOT_SPIN_ARM", 0.1}});
    state.pending.set("FRAME_CLASS", 2);
    state.pending.set("MOT_SPIN_ARM", 0.12);
    // The pending class 2 replaces the downloaded 1 while FRAME_TYPE 1 is kept, which gives the
    // six-motor layout.
    EXPECT_EQ(actuatorsOf(state).geometry.airframe, "Hexa");
    EXPECT_EQ(actuatorsOf(state).geometry.motors.size(), 6u);
    const auto changes = state.changes();
    ASSERT_EQ(changes.size(), 2);
    // The changes are read by position: the frame class comes first and needs a reboot, the spin
    // value second and does not.
    EXPECT_TRUE(changes[0].reboot);
    EXPECT_FALSE(changes[1].reboot);
}

}  // namespace
}  // namespace kestrix
