/*
 * Feeds hand-made parameter sets to the PX4 actuator builder and inspects the geometry and the
 * output groups it returns. The builder is a plain function of the parameters, so no bloc or
 * vehicle is involved. Geometry depends on the airframe, whereas output groups depend on which
 * function parameters exist. The cases concentrate on gaps, unknown values and counts that are far
 * too large.
 */
#include <gtest/gtest.h>

#include "vehicle_setup/actuators/px4_actuator_builder.h"

namespace kestrix {
namespace {

ParameterSet params(std::initializer_list<ParameterValues::Entry> entries) {
    return ParameterSet(ParameterValues(entries), {}, 0, 0, ParameterSyncStatus::complete);
}

// Keeps only the texts, in drop-down order, so back() is the entry placed last, which is where a
// value outside the regular choices ends up.
std::vector<QString> labels(const EditableField& f) {
    std::vector<QString> out;
    for (const auto& [key, text] : f.choices) out.push_back(text);
    return out;
}

// Points into the configuration's groups, so the configuration must outlive the pointer. Null
// means that the group was not built.
const OutputGroup* groupNamed(const ActuatorConfig& config, const QString& name) {
    for (const auto& g : config.groups) {
        if (g.name == name) return &g;
    }
    return nullptr;
}

TEST(Px4ActuatorGeometry, AirframeKindsMotorsAndSurfaces) {
    struct Case {
        std::optional<double> airframe;
        QString name;
        GeometryKind kind;
        std::size_t motors;
        bool editableRotors;
        bool surfaces;
    };
    // The parameters below are the same for every row, so the differences come from the airframe
    // alone. Type 5 has a known name but no supported geometry, while 42 is unknown in both
    // respects and keeps its number in the name.
    const Case cases[] = {
        {std::nullopt, "—", GeometryKind::unsupported, 0, false, false},
        {0, "Multirotor", GeometryKind::multirotor, 1, true, false},
        {1, "Fixed Wing", GeometryKind::fixedWing, 1, false, true},
        {2, "Standard VTOL", GeometryKind::standardVtol, 1, true, true},
        {5, "Rover (Ackermann)", GeometryKind::unsupported, 0, false, false},
        {42, "Airframe 42", GeometryKind::unsupported, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        auto set = params({{"CA_ROTOR_COUNT", 1}, {"CA_ROTOR0_PX", 0.2}, {"CA_ROTOR0_PY", -0.3},
                           {"CA_ROTOR0_KM", 0.05}, {"CA_SV_CS_COUNT", 2}, {"PWM_MAIN_FUNC1", 101},
                           {"PWM_MAIN_MIN1", 1000}});
        // Without a value the parameter is left out altogether, which tests a vehicle that reports
        // no airframe rather than one that reports 0.
        if (c.airframe) set = set.overlay(ParameterValues{{"CA_AIRFRAME", *c.airframe}});
        const auto config = buildPx4Actuators(set);
        const auto& g = config.geometry;
        EXPECT_EQ(g.airframe, c.name);
        EXPECT_EQ(g.kind, c.kind);
        ASSERT_EQ(g.motors.size(), c.motors);
        EXPECT_EQ(g.motorCount.has_value(), c.motors > 0);
        if (c.motors) {
            EXPECT_DOUBLE_EQ(g.motors[0].x, 0.2);
            EXPECT_DOUBLE_EQ(g.motors[0].y, -0.3);
            // The positive CA_ROTOR0_KM of 0.05 makes the rotor counter-clockwise.
            EXPECT_TRUE(g.motors[0].ccw);
            // A fixed wing still shows its motor's position and direction, but offers no fields to
            // edit them.
            EXPECT_EQ(g.motors[0].xField.has_value(), c.editableRotors);
            EXPECT_EQ(g.motors[0].directionField.has_value(), c.editableRotors);
        }
        EXPECT_EQ(g.surfaceCount.has_value(), c.surfaces);
        EXPECT_EQ(g.surfaces.size(), c.surfaces ? 2u : 0u);
        EXPECT_EQ(config.groups.size(), 1u);  // outputs are built whatever the airframe
    }
}

TEST(Px4ActuatorOutputs, ChannelsStopAtAGapAndAGroupWithoutChannelsIsLeftOut) {
    const auto config = buildPx4Actuators(params({{"PWM_MAIN_FUNC1", 0}, {"PWM_MAIN_FUNC2", 0}, {"PWM_MAIN_FUNC3", 0},
                                                  {"PWM_MAIN_FUNC4", 0}, {"PWM_MAIN_FUNC5", 0}, {"PWM_MAIN_FUNC7", 0},
                                                  {"PWM_MAIN_FUNC8", 0}, {"PWM_MAIN_MIN1", 1000}, {"PWM_MAIN_REV", 0},
                                                  {"PWM_AUX_MIN1", 1000}}));
    ASSERT_EQ(config.groups.size(), 1u);
    const auto& main = config.groups[0];
    EXPECT_EQ(main.name, "PWM MAIN");
    ASSERT_EQ(main.subgroups.size(), 1u);
    const auto& sub = main.subgroups[0];
    // PWM_MAIN_FUNC6 is missing, so the scan ends after five channels and never reaches 7 and 8.
    // PWM_AUX has a minimum but no function parameter, so it forms no group.
    EXPECT_EQ(sub.channels.size(), 5u);
    // A column appears only if a parameter backs it; there is no maximum column because none was
    // given.
    EXPECT_EQ(sub.columns, (std::vector{OutputColumn::function, OutputColumn::minimum, OutputColumn::reversed}));
    EXPECT_EQ(sub.channels[2].label, "MAIN 3");
    const auto* rev = sub.channels[2].field(OutputColumn::reversed);
    ASSERT_NE(rev, nullptr);
    EXPECT_EQ(rev->name, "PWM_MAIN_REV");
    // All channels share one reverse parameter and each owns one bit of it, counted from zero:
    // channel 3 uses bit 2.
    EXPECT_EQ(rev->bit, 2);
    // Only PWM_MAIN_MIN1 was supplied, yet channel 3 has a minimum field too: the column is
    // decided for the subgroup, not for each channel.
    EXPECT_EQ(sub.channels[2].field(OutputColumn::minimum)->max, 2200);
}

TEST(Px4ActuatorOutputs, FunctionChoicesFollowTheCountsAndKeepTheCurrentValue) {
    const auto config = buildPx4Actuators(params({{"CA_ROTOR_COUNT", 4}, {"CA_SV_CS_COUNT", 1},
                                                  {"PWM_MAIN_FUNC1", 106}, {"PWM_MAIN_FUNC2", 777},
                                                  {"PWM_MAIN_MIN1", 1000}}));
    const auto& channels = config.groups[0].subgroups[0].channels;
    const auto first = labels(*channels[0].field(OutputColumn::function));
    // Four rotors offer Motor 1 to Motor 4, and the current value 106 adds Motor 6 at the end,
    // which makes five. Motor 5 is not offered.
    EXPECT_EQ(std::count_if(first.begin(), first.end(), [](const QString& t) { return t.startsWith("Motor"); }), 5);
    EXPECT_EQ(first.back(), "Motor 6");
    EXPECT_NE(std::find(first.begin(), first.end(), "Servo 1"), first.end());
    EXPECT_EQ(std::find(first.begin(), first.end(), "Servo 2"), first.end());
    // A value that matches no known function keeps its number, so opening the list does not hide
    // what is set.
    EXPECT_EQ(labels(*channels[1].field(OutputColumn::function)).back(), "Function 777");
}

// A corrupt or out-of-range count is laid out no further than the drop-downs offer; the count
// field keeps the vehicle's value, shown as a number.
TEST(Px4ActuatorGeometry, RotorAndSurfaceCountsAreBoundedByTheirChoices) {
    // Using these counts directly would mean laying out a million motors and about two billion
    // surfaces. The layout stops at 12 and 8 instead.
    const auto config = buildPx4Actuators(
        params({{"CA_AIRFRAME", 2}, {"CA_ROTOR_COUNT", 1e6}, {"CA_SV_CS_COUNT", 2147483520.0}, {"PWM_MAIN_FUNC1", 101}}));
    const auto& g = config.geometry;
    EXPECT_EQ(g.motors.size(), 12u);
    EXPECT_EQ(g.surfaces.size(), 8u);
    ASSERT_TRUE(g.motorCount);
    EXPECT_EQ(g.motorCount->value, 1e6);
    EXPECT_EQ(g.motorCount->choices.size(), 13u);
    const auto functions = labels(*config.groups[0].subgroups[0].channels[0].field(OutputColumn::function));
    EXPECT_EQ(std::count_if(functions.begin(), functions.end(), [](const QString& t) { return t.startsWith("Motor"); }),
              12);
    // Below zero counts as none.
    EXPECT_TRUE(buildPx4Actuators(params({{"CA_AIRFRAME", 0}, {"CA_ROTOR_COUNT", -5}})).geometry.motors.empty());
}

TEST(Px4ActuatorOutputs, TimersSimulationLayoutAndEnableGates) {
    const auto config = buildPx4Actuators(params({{"PWM_MAIN_FUNC1", 101}, {"PWM_MAIN_FUNC2", 102},
                                                  {"PWM_MAIN_TIM0", 0}, {"PWM_MAIN_TIM1", -2}, {"PWM_MAIN_TIM2", 400},
                                                  {"PWM_AUX_FUNC1", 0}, {"UAVCAN_ENABLE", 2}, {"UAVCAN_EC_FUNC1", 0},
                                                  {"SIM_GZ_EC_FUNC1", 0}}));
    const auto* sim = groupNamed(config, "SIM");
    ASSERT_NE(sim, nullptr);
    // The PWM_MAIN parameters come out here as the group SIM with plain "Channel" labels, not as
    // PWM MAIN with "MAIN" labels.
    EXPECT_EQ(sim->subgroups[0].channels[1].label, "Channel 2");
    ASSERT_EQ(sim->timers.size(), 3u);
    // Timer labels count from one while the parameters count from zero, so PWM_MAIN_TIM0 is Timer
    // 1.
    EXPECT_EQ(sim->timers[0].label, "Timer 1");
    // Rates of 0 and -2 are not among the regular choices and are appended as they stand; 400 is a
    // regular one.
    EXPECT_EQ(labels(sim->timers[0]).back(), "PWM 0 Hz");
    EXPECT_EQ(labels(sim->timers[1]).back(), "PWM -2 Hz");
    EXPECT_EQ(labels(sim->timers[2]).size(), 8u);
    EXPECT_NE(groupNamed(config, "PWM AUX"), nullptr);

    const auto* uavcan = groupNamed(config, "UAVCAN");
    ASSERT_NE(uavcan, nullptr);
    ASSERT_TRUE(uavcan->configure.has_value());
    EXPECT_EQ(uavcan->configure->label, "Configure");
    // An enable value of 2 leaves the group off and 3 turns it on, but the group is listed either
    // way, so the operator can reach its configure field.
    EXPECT_FALSE(uavcan->enabled);
    EXPECT_TRUE(groupNamed(buildPx4Actuators(params({{"UAVCAN_ENABLE", 3}, {"UAVCAN_EC_FUNC1", 0}})), "UAVCAN")->enabled);

    const auto* gz = groupNamed(config, "SIM_GZ");
    ASSERT_NE(gz, nullptr);
    // No enable parameter was reported for this group, so there is nothing to configure and it
    // counts as enabled.
    EXPECT_FALSE(gz->configure.has_value());
    EXPECT_TRUE(gz->enabled);

    // Timers and the enable parameter need a reboot; the function assignments do not.
    EXPECT_EQ(actuatorRebootParams(config),
              (QSet<QString>{"PWM_MAIN_TIM0", "PWM_MAIN_TIM1", "PWM_MAIN_TIM2", "UAVCAN_ENABLE"}));
}

}  // namespace
}  // namespace kestrix
