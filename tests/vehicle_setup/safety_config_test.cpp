/*
 * Turns parameter sets into the safety page's model and checks what it contains. A builder picks
 * PX4, ArduPilot or unsupported from the autopilot kind and the names present; PX4 gives optional
 * parts with typed fields, while ArduPilot gives lists of blocks whose controls are labels,
 * toggles, values and radio groups. Toggles carry the complete number to write when switched on or
 * off, so many checks are about bit arithmetic. The last test lays pending edits over the stored
 * parameters and builds again.
 */
#include <gtest/gtest.h>

#include "vehicle_setup/safety/safety_config.h"
#include "vehicle_setup/core/vehicle_config_state.h"

namespace kestrix {
namespace {

ParameterSet params(std::initializer_list<ParameterValues::Entry> entries) {
    return ParameterSet(ParameterValues(entries), {}, 0, 0, ParameterSyncStatus::complete);
}

// Returns a copy, so a test must keep it in a variable while it holds pointers to its blocks. If
// another alternative is held, the expectation records a failure and std::get then throws.
ArduPilotSafetyConfig ardu(const ParameterSet& set) {
    const auto config = buildSafetyConfig(AutopilotKind::arduPilot, set);
    EXPECT_TRUE(std::holds_alternative<ArduPilotSafetyConfig>(config));
    return std::get<ArduPilotSafetyConfig>(config);
}

// Finds the first block of a section and returns a pointer into the vector, or null. Battery
// blocks can share one section, so the battery test goes by index instead.
const SafetyBlock* block(const std::vector<SafetyBlock>& blocks, SafetySection section) {
    for (const auto& b : blocks)
        if (b.section == section) return &b;
    return nullptr;
}

// Both the control type and the label must match; a toggle and a value with the same label are
// told apart by the template argument. Null means there is no such control.
template <typename Control>
const Control* control(const SafetyBlock& b, const QString& label) {
    for (const auto& c : b.controls)
        if (const auto* x = std::get_if<Control>(&c); x && x->label == label) return x;
    return nullptr;
}

// Lists what the user would read, in display order. The branches are resolved at compile time
// because the control types differ: a label has text, a radio group has an optional label, and the
// rest have a plain one.
QStringList texts(const SafetyBlock& b) {
    QStringList result;
    for (const auto& c : b.controls)
        std::visit(
            [&](const auto& x) {
                if constexpr (std::is_same_v<std::decay_t<decltype(x)>, SafetyLabel>)
                    result << x.text;
                else if constexpr (std::is_same_v<std::decay_t<decltype(x)>, SafetyRadioGroup>)
                    result << x.label.value_or(QStringLiteral("(group)"));
                else
                    result << x.label;
            },
            c);
    return result;
}

TEST(SafetyConfig, KindRules) {
    // For an unknown autopilot SYSID_THISMAV is what decides: with it the set is ArduPilot, while
    // the next case, with FS_THR_ENABLE alone, falls to PX4.
    EXPECT_TRUE(std::holds_alternative<ArduPilotSafetyConfig>(
        buildSafetyConfig(AutopilotKind::unknown, params({{"SYSID_THISMAV", 1}, {"FS_THR_ENABLE", 1}}))));
    EXPECT_TRUE(std::holds_alternative<Px4SafetyConfig>(
        buildSafetyConfig(AutopilotKind::unknown, params({{"FS_THR_ENABLE", 1}}))));
    // FS_LEAK_ENABLE outranks the rover's MODE1, so this set is refused even though it looks like
    // a rover too.
    EXPECT_TRUE(std::holds_alternative<UnsupportedSafetyConfig>(
        buildSafetyConfig(AutopilotKind::arduPilot, params({{"FS_LEAK_ENABLE", 1}, {"MODE1", 0}}))));
    EXPECT_TRUE(std::holds_alternative<UnsupportedSafetyConfig>(
        buildSafetyConfig(AutopilotKind::arduPilot, params({}))));
    EXPECT_TRUE(safetySections(buildSafetyConfig(AutopilotKind::px4, params({}))).empty());
    // When several markers are present, MODE1 is tested before THR_FAILSAFE, and THR_FAILSAFE
    // before FS_THR_ENABLE.
    EXPECT_EQ(ardu(params({{"MODE1", 0}, {"THR_FAILSAFE", 1}})).vehicle, ArduPilotVehicle::rover);
    EXPECT_EQ(ardu(params({{"THR_FAILSAFE", 1}, {"FS_THR_ENABLE", 1}})).vehicle, ArduPilotVehicle::plane);
}

TEST(SafetyConfig, Px4Parts) {
    const auto two = std::get<Px4SafetyConfig>(
        buildSafetyConfig(AutopilotKind::px4, params({{"GF_ACTION", 2}, {"CP_DIST", 1}})));
    // Sections come in a fixed page order, not in the order the parameters were given.
    EXPECT_EQ(two.sections(),
              (std::vector<SafetySection>{SafetySection::objectDetection, SafetySection::geofence}));

    const auto c =
        std::get<Px4SafetyConfig>(buildSafetyConfig(AutopilotKind::px4, params({{"COM_LOW_BAT_ACT", 1},
                                                                                {"BAT_LOW_THR", 0.15},
                                                                                {"RTL_LAND_DELAY", 5},
                                                                                {"COM_DISARM_LAND", 2},
                                                                                {"COM_DL_LOSS_T", 10}})));
    ASSERT_TRUE(c.lowBattery);
    // One reported parameter is enough for a part to exist, and a missing one leaves its field
    // without a value. Code using such a part must check the value before dereferencing it.
    EXPECT_FALSE(c.lowBattery->emergencyLevel.value);
    EXPECT_EQ(c.lowBattery->warnLevel.scale, 100);
    // The limit is in stored units: 0.12 is 12 % once multiplied by the scale of 100, just as 0.15
    // shows as 15.00.
    EXPECT_EQ(c.lowBattery->warnLevel.min, 0.12);
    EXPECT_EQ(c.lowBattery->warnLevel.unit, QStringLiteral("%"));
    EXPECT_EQ(formatFieldValue(c.lowBattery->warnLevel, *c.lowBattery->warnLevel.value * 100),
              QStringLiteral("15.00"));
    ASSERT_EQ(c.lowBattery->action.choices.size(), 4u);
    // The stored 1 has no named choice, so it is added last with its number as label and the list
    // grows to four.
    EXPECT_EQ(c.lowBattery->action.choices.back(), (std::pair<long long, QString>{1, QStringLiteral("1")}));
    ASSERT_TRUE(c.returnToLaunch);
    EXPECT_FALSE(c.returnToLaunch->returnAltitude.value);
    EXPECT_EQ(c.returnToLaunch->landDelay.min, -1);
    ASSERT_TRUE(c.landMode);
    EXPECT_FALSE(c.landMode->landSpeed);
    // COM_DL_LOSS_T alone does not create the data link part, whereas COM_DISARM_LAND does create
    // the landing part. MPC_LAND_SPEED by itself does not, as the next case shows.
    EXPECT_FALSE(c.dataLinkLoss);

    const auto noLand =
        std::get<Px4SafetyConfig>(buildSafetyConfig(AutopilotKind::px4, params({{"MPC_LAND_SPEED", 1}})));
    EXPECT_FALSE(noLand.landMode);
}

TEST(ArduSafetyBlocks, Batteries) {
    // The value of FS_THR_ENABLE does not matter here; its presence makes the set a copter.
    const auto c = ardu(params({{"FS_THR_ENABLE", 0},
                                {"BATT_MONITOR", 4},
                                {"BATT_CAPACITY", 5000},
                                {"BATT_FS_LOW_ACT", 2},
                                {"BATT_LOW_VOLT", 10.5},
                                {"BATT2_MONITOR", 0},
                                {"BATT3_MONITOR", 4}}));
    ASSERT_GE(c.failsafeBlocks.size(), 2u);
    EXPECT_EQ(c.failsafeBlocks[0].instance, 1);
    // Only controls whose parameters are reported appear, so the block has two lines and no
    // critical level.
    EXPECT_EQ(texts(c.failsafeBlocks[0]), (QStringList{"低電量動作", "低電壓門檻"}));
    EXPECT_EQ(c.failsafeBlocks[1].instance, 2);
    EXPECT_EQ(texts(c.failsafeBlocks[1]), QStringList{"需要重新開機飛控，這顆電池的設定才會出現。"});
    EXPECT_EQ(c.sections().front(), SafetySection::batteryFailsafe);
}

TEST(ArduSafetyBlocks, CopterRcIgnoreBitsUseBitNumbers) {
    // Without FS_OPTIONS there are no bits to edit, and the block shrinks to its fixed statement.
    const auto without = ardu(params({{"FS_THR_ENABLE", 0}}));
    EXPECT_EQ(texts(*block(without.failsafeBlocks, SafetySection::rcFailsafe)), QStringList{"一律啟用"});

    // 9 is 8 + 1, so bits 0 and 3 are set: Auto mode and landing are ticked, and Guided mode, bit
    // 2, is not.
    const auto c = ardu(params({{"FS_THR_ENABLE", 0}, {"FS_OPTIONS", 9}}));
    const SafetyBlock& rc = *block(c.failsafeBlocks, SafetySection::rcFailsafe);
    EXPECT_EQ(texts(rc),
              (QStringList{"一律啟用", "以下情況不觸發：", "處於 Auto 模式", "處於 Guided 模式", "降落中"}));
    EXPECT_TRUE(control<SafetyToggle>(rc, "處於 Auto 模式")->value);
    const SafetyToggle* guided = control<SafetyToggle>(rc, "處於 Guided 模式");
    EXPECT_FALSE(guided->value);
    EXPECT_TRUE(guided->indented);
    // A toggle writes the whole parameter, so it has to keep the other bits. Switching Guided on
    // gives 9 + 4 = 13, and switching landing off gives 9 - 8 = 1.
    EXPECT_EQ(guided->onValue, 13);
    EXPECT_EQ(guided->field.name, QStringLiteral("FS_OPTIONS"));
    EXPECT_TRUE(control<SafetyToggle>(rc, "降落中")->value);
    EXPECT_EQ(control<SafetyToggle>(rc, "降落中")->offValue, 1);
    // The gripper switch of the other options is bit 5.
    const SafetyBlock& other = *block(c.failsafeBlocks, SafetySection::otherFailsafeOptions);
    // Bit 5 is worth 32, and 9 + 32 = 41. Using 5 itself as the mask would change bits 0 and 2
    // instead.
    EXPECT_EQ(control<SafetyToggle>(other, "觸發任何失控保護時釋放夾爪")->onValue, 41);
}

TEST(ArduSafetyBlocks, Throttle) {
    const auto off = ardu(params({{"FS_THR_ENABLE", 0}}));
    const SafetyBlock& t0 = *block(off.failsafeBlocks, SafetySection::throttleFailsafe);
    // While the failsafe is off, the threshold and the action are hidden, leaving only the switch
    // that turns it on.
    EXPECT_EQ(texts(t0), QStringList{"啟用"});
    EXPECT_EQ(std::get<SafetyToggle>(t0.controls[0]).onValue, 1);

    const auto on = ardu(params({{"FS_THR_ENABLE", 1}}));
    const SafetyBlock& t1 = *block(on.failsafeBlocks, SafetySection::throttleFailsafe);
    // The threshold line appears although its parameter is not in the set; the enable value alone
    // decides whether it is shown.
    EXPECT_EQ(texts(t1), (QStringList{"啟用", "PWM 門檻", "動作："}));
    const auto& group = std::get<SafetyRadioGroup>(t1.controls[2]);
    EXPECT_EQ(group.options[0].label, QStringLiteral("一律 RTL"));
    EXPECT_TRUE(group.options[0].selected);

    const auto rover = ardu(params({{"MODE1", 0}, {"FS_THR_ENABLE", 2}}));
    const SafetyBlock& rt = *block(rover.failsafeBlocks, SafetySection::throttleFailsafe);
    const SafetyToggle* autoMode = control<SafetyToggle>(rt, "處於 Auto 模式");
    EXPECT_TRUE(autoMode->value);
    // On the rover, 2 means enabled except in Auto mode. Unticking goes back to 1 and not 0, so
    // the failsafe itself stays on.
    EXPECT_EQ(autoMode->offValue, 1);
    EXPECT_TRUE(rover.flightSafetyBlocks.empty());
}

TEST(ArduSafetyBlocks, Return) {
    // An altitude of 0 selects the first option and disables the altitude field. The second option
    // carries 1500, so picking it writes a usable altitude instead of leaving 0.
    const auto copter = ardu(params({{"FS_THR_ENABLE", 0}, {"RTL_ALT", 0}}));
    const SafetyBlock& r = *block(copter.flightSafetyBlocks, SafetySection::arduPilotReturn);
    const auto& group = std::get<SafetyRadioGroup>(r.controls[0]);
    EXPECT_TRUE(group.options[0].selected);
    EXPECT_EQ(group.options[1].value, 1500);
    EXPECT_FALSE(control<SafetyValue>(r, "返航高度")->enabled);

    // A plane gets the return block only when it reports its return altitude; THR_FAILSAFE just
    // marks the vehicle type.
    EXPECT_FALSE(
        block(ardu(params({{"THR_FAILSAFE", 0}})).flightSafetyBlocks, SafetySection::arduPilotReturn));
    // On a plane the first option stands for -1, where the copter uses 0.
    const auto plane = ardu(params({{"THR_FAILSAFE", 0}, {"RTL_ALTITUDE", -1}}));
    EXPECT_TRUE(std::get<SafetyRadioGroup>(
                    block(plane.flightSafetyBlocks, SafetySection::arduPilotReturn)->controls[0])
                    .options[0]
                    .selected);
}

TEST(ArduSafetyBlocks, FenceTypesAreMaskValues) {
    // 3 is 1 + 2, so maximum altitude and the circle are on. FENCE_TYPE is handled by mask values,
    // unlike the bit numbers of FS_OPTIONS.
    const auto c =
        ardu(params({{"FS_THR_ENABLE", 0}, {"FENCE_ENABLE", 1}, {"FENCE_TYPE", 3}, {"FENCE_ACTION", 1}}));
    const SafetyBlock& f = *block(c.flightSafetyBlocks, SafetySection::arduPilotGeofence);
    EXPECT_TRUE(control<SafetyToggle>(f, "最高高度限制")->value);
    EXPECT_TRUE(control<SafetyToggle>(f, "以 Home 為中心的圓形")->value);
    EXPECT_FALSE(control<SafetyToggle>(f, "最低高度限制")->value);
    EXPECT_FALSE(control<SafetyToggle>(f, "包含／排除區域（圓形與多邊形）")->value);
    // Each toggle changes one mask and keeps the rest: minimum altitude adds 8 for 11, the zones
    // add 4 for 7, and dropping maximum altitude takes 1 away for 2.
    EXPECT_EQ(control<SafetyToggle>(f, "最低高度限制")->onValue, 11);
    EXPECT_EQ(control<SafetyToggle>(f, "包含／排除區域（圓形與多邊形）")->onValue, 7);
    EXPECT_EQ(control<SafetyToggle>(f, "最高高度限制")->offValue, 2);
    EXPECT_TRUE(control<SafetyValue>(f, "最高高度"));
    EXPECT_TRUE(control<SafetyValue>(f, "圓形半徑"));

    // FENCE_TYPE is still 3 here, but a disabled fence hides everything except its switch.
    const auto off = ardu(params({{"FS_THR_ENABLE", 0}, {"FENCE_ENABLE", 0}, {"FENCE_TYPE", 3}}));
    EXPECT_EQ(texts(*block(off.flightSafetyBlocks, SafetySection::arduPilotGeofence)), QStringList{"啟用"});

    const auto plane = ardu(params({{"THR_FAILSAFE", 0},
                                    {"FENCE_ENABLE", 1},
                                    {"FENCE_TYPE", 3},
                                    {"FENCE_ACTION", 1},
                                    {"FENCE_RET_ALT", 0},
                                    {"RTL_ALTITUDE", 80}}));
    const SafetyToggle* custom = control<SafetyToggle>(
        *block(plane.flightSafetyBlocks, SafetySection::arduPilotGeofence), "自訂返航高度");
    ASSERT_TRUE(custom);
    EXPECT_FALSE(custom->value);
    // FENCE_RET_ALT is 0, so the custom altitude is off. Ticking it starts from the vehicle's
    // RTL_ALTITUDE, 80.
    EXPECT_EQ(custom->onValue, 80);
}

TEST(SafetyConfig, Px4ArrivalFollowsThePendingLandDelay) {
    VehicleConfigState state;
    state.target.autopilot = AutopilotKind::px4;
    state.params = params({{"RTL_RETURN_ALT", 30}, {"RTL_LAND_DELAY", 0}});
    // Builds the config again from the state on each call, so every check sees the pending edits
    // of that moment. RTL_RETURN_ALT stays in all the sets, which keeps the part present for the
    // dereference.
    auto arrival = [&] { return std::get<Px4SafetyConfig>(safetyOf(state)).returnToLaunch->arrival(); };
    EXPECT_EQ(arrival(), RtlArrival::landImmediately);
    // Picking "Loiter and land after specified time".
    state.pending.set(QStringLiteral("RTL_LAND_DELAY"), rtlArrivalValue(RtlArrival::loiterThenLand));
    // Loitering before landing needs a positive delay, so this choice starts at 60.
    EXPECT_EQ(state.pending.value(QStringLiteral("RTL_LAND_DELAY")), 60);
    EXPECT_EQ(arrival(), RtlArrival::loiterThenLand);
    state.pending.set(QStringLiteral("RTL_LAND_DELAY"), rtlArrivalValue(RtlArrival::loiterNoLand));
    EXPECT_EQ(arrival(), RtlArrival::loiterNoLand);
    // Pending edits are laid over the parameters and never written into them.
    EXPECT_EQ(state.params[QStringLiteral("RTL_LAND_DELAY")], 0);
    state.params = params({{"RTL_RETURN_ALT", 30}});
    state.pending = {};
    // Without RTL_LAND_DELAY the part still exists, but the arrival is empty rather than a default
    // choice.
    EXPECT_FALSE(arrival());
}

}  // namespace
}  // namespace kestrix
