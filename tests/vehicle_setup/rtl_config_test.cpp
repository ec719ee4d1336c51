/*
 * Builds the return-to-launch settings page from small parameter sets and checks what it offers.
 * The autopilot kind and the names present decide the firmware, and the firmware and names decide
 * which blocks exist and which parameter backs each control. Tests find a block by section, then a
 * control by its label, so the labels are part of what is checked.
 */
#include <gtest/gtest.h>

#include "vehicle_setup/safety/rtl_config.h"

namespace kestrix {
namespace {

// Marked as completely synced, so a name left out stands for a parameter this vehicle does not
// have.
ParameterSet params(std::initializer_list<ParameterValues::Entry> entries) {
    return ParameterSet(ParameterValues(entries), {}, 0, 0, ParameterSyncStatus::complete);
}

// Returns a pointer into the block, valid only as long as its config lives, or null when no value
// control has this label. Other kinds of control with the same label are passed over.
const SafetyValue* value(const SafetyBlock& b, const QString& label) {
    for (const auto& c : b.controls)
        if (const auto* v = std::get_if<SafetyValue>(&c); v && v->label == label) return v;
    return nullptr;
}

std::vector<QString> notes(const SafetyBlock& b) {
    std::vector<QString> result;
    for (const auto& c : b.controls)
        if (const auto* l = std::get_if<SafetyLabel>(&c)) result.push_back(l->text);
    return result;
}

using S = SafetySection;

TEST(RtlConfig, Px4Firmware) {
    const auto fixedWing = buildRtlConfig(AutopilotKind::px4, params({{"RTL_TYPE", 0}}));
    EXPECT_EQ(fixedWing.firmware, RtlFirmware::px4FixedWing);
    EXPECT_FALSE(fixedWing.block(S::rtlHeading));
    EXPECT_EQ(rtlPageDescription(fixedWing),
              QStringLiteral("PX4 固定翼的返航（RTL）設定：返航策略與高度、空速和抵達後的動作。觸發 RTL "
                             "的條件請到 Safety 頁設定。"));

    // The same kind of autopilot becomes a multicopter here because of the parameters beside it;
    // the caller does not say which frame it is.
    const auto bare =
        buildRtlConfig(AutopilotKind::px4, params({{"RTL_RETURN_ALT", 30}, {"MPC_XY_CRUISE", 5}}));
    EXPECT_EQ(bare.firmware, RtlFirmware::px4Multicopter);
    EXPECT_FALSE(bare.block(S::rtlHeading));

    // COM_RC_OVERRIDE alone is enough to create the heading block, which then holds just that one
    // toggle.
    const auto overrideOnly = buildRtlConfig(
        AutopilotKind::px4, params({{"RTL_RETURN_ALT", 30}, {"MPC_XY_CRUISE", 5}, {"COM_RC_OVERRIDE", 1}}));
    const SafetyBlock* heading = overrideOnly.block(S::rtlHeading);
    ASSERT_TRUE(heading);
    ASSERT_EQ(heading->controls.size(), 1u);
    EXPECT_TRUE(std::get<SafetyToggle>(heading->controls[0]).value);

    const auto cone = buildRtlConfig(AutopilotKind::px4, params({{"RTL_TYPE", 0}, {"RTL_CONE_ANG", 30}}));
    // The stored 30 closes the choice list with its own number as label, so the current setting
    // can still be shown.
    EXPECT_EQ(value(*cone.block(S::rtlPath), QStringLiteral("返航錐角"))->field.choices.back(),
              (std::pair<long long, QString>{30, QStringLiteral("30")}));
}

TEST(RtlConfig, ArduCopterOldAndNewNames) {
    // FS_THR_ENABLE is there to mark the set as a copter.
    const auto old =
        buildRtlConfig(AutopilotKind::arduPilot, params({{"FS_THR_ENABLE", 1}, {"RTL_ALT", 1500}}));
    const SafetyValue* alt = value(*old.block(S::rtlPath), QStringLiteral("返航高度"));
    ASSERT_TRUE(alt);
    EXPECT_EQ(alt->field.name, QStringLiteral("RTL_ALT"));
    // The stored value is in centimetres: 1500 times a scale of 0.01 shows as 15.0 m.
    EXPECT_EQ(formatFieldValue(alt->field, *alt->field.value * alt->field.scale), QStringLiteral("15.0"));
    EXPECT_EQ(alt->field.unit, QStringLiteral("m"));
    // Limits are kept in stored units, so 300000 cm is the same ceiling as the 3000 m of the newer
    // name.
    EXPECT_EQ(alt->field.max, 300000);

    // Both names are present and the newer one wins, so the altitude is edited through one
    // parameter only.
    const auto newer = buildRtlConfig(AutopilotKind::arduPilot,
                                      params({{"FS_THR_ENABLE", 1}, {"RTL_ALT", 1500}, {"RTL_ALT_M", 15}}));
    EXPECT_EQ(value(*newer.block(S::rtlPath), QStringLiteral("返航高度"))->field.max, 3000);
    EXPECT_EQ(value(*newer.block(S::rtlPath), QStringLiteral("返航高度"))->field.name,
              QStringLiteral("RTL_ALT_M"));
}

TEST(RtlConfig, ArduCopterHeadingWarningAndSections) {
    const QString warning =
        QStringLiteral("目前設定為「RTL 除外」：返航時機頭維持原方向。要朝向 Home 請改為 1 或 3。");
    // Dereferences the heading block, which exists here because WP_YAW_BEHAVIOR is always in the
    // set.
    auto hasWarning = [&](double yaw) {
        const auto c = buildRtlConfig(AutopilotKind::arduPilot,
                                      params({{"FS_THR_ENABLE", 1}, {"WP_YAW_BEHAVIOR", yaw}}));
        const auto n = notes(*c.block(S::rtlHeading));
        return std::find(n.begin(), n.end(), warning) != n.end();
    };
    EXPECT_TRUE(hasWarning(2));
    EXPECT_FALSE(hasWarning(1));

    // RTL_SPEED_MS is 0 and still brings up the speed section: being reported counts, not the
    // value.
    const auto full = buildRtlConfig(AutopilotKind::arduPilot, params({{"FS_THR_ENABLE", 1},
                                                                       {"WP_YAW_BEHAVIOR", 1},
                                                                       {"RTL_ALT_M", 15},
                                                                       {"RTL_SPEED_MS", 0},
                                                                       {"RTL_LOIT_TIME", 5000},
                                                                       {"SRTL_POINTS", 300}}));
    EXPECT_EQ(full.sections(),
              (std::vector<S>{S::rtlHeading, S::rtlPath, S::rtlSpeed, S::rtlArrival, S::smartRtl}));
    // Stored in milliseconds, so 5000 shows as 5.0 seconds.
    const SafetyValue* loiter = value(*full.block(S::rtlArrival), QStringLiteral("抵達後懸停時間"));
    EXPECT_EQ(formatFieldValue(loiter->field, *loiter->field.value * loiter->field.scale),
              QStringLiteral("5.0"));
    EXPECT_TRUE(full.supported());
}

TEST(RtlConfig, RoverPlaneAndUnsupported) {
    const auto rover = buildRtlConfig(AutopilotKind::arduPilot,
                                      params({{"MODE1", 0}, {"RTL_SPEED", 2}, {"SRTL_POINTS", 300}}));
    EXPECT_EQ(rover.firmware, RtlFirmware::arduRover);
    EXPECT_EQ(rover.sections(), (std::vector<S>{S::rtlSpeed, S::smartRtl}));

    // With a scale of 0.01 the stored 10000 stands for 100 m.
    const auto plane =
        buildRtlConfig(AutopilotKind::arduPilot,
                       params({{"THR_FAILSAFE", 1}, {"ALT_HOLD_RTL", 10000}, {"TRIM_ARSPD_CM", 1500}}));
    EXPECT_EQ(value(*plane.block(S::rtlPath), QStringLiteral("返航高度"))->field.scale, 0.01);
    EXPECT_EQ(value(*plane.block(S::rtlSpeed), QStringLiteral("巡航空速"))->field.name,
              QStringLiteral("TRIM_ARSPD_CM"));

    const auto sub =
        buildRtlConfig(AutopilotKind::arduPilot, params({{"FS_LEAK_ENABLE", 1}, {"RTL_ALT", 1500}}));
    // RTL_ALT is reported, but FS_LEAK_ENABLE rules the vehicle out, and the result is the empty
    // default config rather than a page with one field.
    EXPECT_EQ(sub, RtlConfig{});
    EXPECT_FALSE(sub.supported());
    EXPECT_EQ(rtlPageDescription(sub), QStringLiteral("這架載具沒有回報 RTL 相關參數。"));
    EXPECT_EQ(buildRtlConfig(AutopilotKind::px4, params({})), RtlConfig{});
}

}  // namespace
}  // namespace kestrix
