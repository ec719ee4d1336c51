/*
 * Builds arming check configurations from parameter sets and checks how they are read and which
 * new parameter value each tick or untick would produce. ArduPilot keeps its checks in one bit
 * mask, either of checks to run or of checks to skip, while PX4 has a parameter per check, read as
 * a level. The edit methods only return a value; the last test puts such a value among the pending
 * edits and reads the configuration again through armingChecksOf.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "vehicle_setup/arming/arming_checks_config.h"
#include "vehicle_setup/core/vehicle_config_state.h"

namespace kestrix {
namespace {

ParameterSet params(std::initializer_list<ParameterValues::Entry> entries) {
    return ParameterSet(ParameterValues(entries), {}, 0, 0, ParameterSyncStatus::complete);
}

const QString SYSID = QStringLiteral("SYSID_THISMAV");
const QString CHECK = QStringLiteral("ARMING_CHECK");
const QString SKIP = QStringLiteral("ARMING_SKIPCHK");
const QString COPTER = QStringLiteral("FS_THR_ENABLE");
const QString PLANE = QStringLiteral("THR_FAILSAFE");

// The expectation records a wrong kind without stopping, and std::get then throws, so a caller
// never goes on with a configuration of another kind.
ArduPilotArmingChecksConfig ardu(const ParameterSet& set) {
    const auto config = buildArmingChecksConfig(AutopilotKind::arduPilot, set, std::nullopt);
    EXPECT_TRUE(std::holds_alternative<ArduPilotArmingChecksConfig>(config));
    return std::get<ArduPilotArmingChecksConfig>(config);
}

// The shift is done on a 64-bit one, so bit 31 would stay positive here. {1, 2} gives 2 + 4 = 6.
long long maskOfBits(std::initializer_list<int> bits) {
    long long m = 0;
    for (int b : bits) m |= 1LL << b;
    return m;
}

std::vector<int> bitsOf(const ArduPilotArmingChecksConfig& config) {
    std::vector<int> bits;
    for (const auto& c : config.checks) bits.push_back(c.bit);
    return bits;
}

TEST(ArmingChecksConfig, CopterListsEighteenChecksAndPlaneSwapsAirspeedForVisualOdometry) {
    // FS_THR_ENABLE marks the copter and THR_FAILSAFE the plane; the mask value 1 is bit 0 alone,
    // which stands for "all".
    const auto copter = ardu(params({{CHECK, 1}, {COPTER, 1}}));
    EXPECT_EQ(copter.checks.size(), 18u);
    const auto copterBits = bitsOf(copter);
    EXPECT_EQ(std::count(copterBits.begin(), copterBits.end(), 9), 0);
    EXPECT_EQ(std::count(copterBits.begin(), copterBits.end(), 18), 1);
    // Bit 0 is not listed as a check, so the list starts at bit 1 and index 2 holds bit 3.
    EXPECT_EQ(copter.checks[2], (ArmingCheck{3, QStringLiteral("GPS lock")}));
    EXPECT_TRUE(copter.allEnabled());

    const auto plane = ardu(params({{CHECK, 1}, {PLANE, 1}}));
    const auto planeBits = bitsOf(plane);
    EXPECT_NE(std::find(planeBits.begin(), planeBits.end(), 9), planeBits.end());
    EXPECT_EQ(std::find(planeBits.begin(), planeBits.end(), 18), planeBits.end());
    EXPECT_EQ(plane.checks.size(), 18u);
}

TEST(ArmingChecksConfig, UntickingGpsLockFromAllKeepsEveryOtherCheckOn) {
    const auto copter = ardu(params({{CHECK, 1}, {COPTER, 1}}));
    // "All" has to be spelled out as single bits here, because leaving bit 0 set would keep GPS
    // lock on. Clearing bits 0 and 3 of a full 32-bit mask gives ~9, which is -10 as a signed
    // number.
    const double value = copter.valueFor(3, false);
    const long long v = static_cast<long long>(value);
    EXPECT_EQ(v & 1, 0);
    EXPECT_EQ(v & (1 << 3), 0);
    // Airspeed is not listed for a copter and still stays on, and so does every bit a later
    // firmware may add: every bit of the 32-bit mask but "all" and GPS lock.
    EXPECT_EQ(v, static_cast<long long>(static_cast<std::int32_t>(~(1U | (1U << 3)))));
    EXPECT_EQ(v & maskOfBits({1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 30}),
              maskOfBits({1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 30}));
    // Sent as a 32-bit float, the value arrives unchanged.
    EXPECT_EQ(static_cast<double>(static_cast<float>(value)), value);

    // valueFor leaves the configuration as it was, so the edit is imitated on a copy. The count
    // covers listed checks only, hence 17 of 18 despite the extra bits in the mask.
    ArduPilotArmingChecksConfig after = copter;
    after.field.value = value;
    EXPECT_FALSE(after.isEnabled(3));
    EXPECT_EQ(after.enabledCount(), 17);
    // Ticking it again gives "all" back.
    EXPECT_EQ(after.valueFor(3, true), 1.0);
}

TEST(ArmingChecksConfig, RunMaskEdits) {
    // These are the 17 other checks listed for a copter. Bit 9 is missing too, yet ticking 3 gives
    // 1, because only listed checks have to be on for the mask to become "all".
    const long long listedButThree =
        maskOfBits({1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    const auto copter = ardu(params({{CHECK, static_cast<double>(listedButThree)}, {COPTER, 1}}));
    EXPECT_FALSE(copter.isEnabled(3));
    EXPECT_EQ(copter.valueFor(3, true), 1.0);
    // A mask without bit 0 is not expanded: unticking clears just the one bit.
    EXPECT_EQ(copter.valueFor(4, false), static_cast<double>(listedButThree & ~(1LL << 4)));

    // 6 is bits 1 and 2. Ticking 3 adds 8 and gives 14; unticking 1 takes away 2 and leaves 4.
    const auto few = ardu(params({{CHECK, 6}, {COPTER, 1}}));
    EXPECT_EQ(few.enabledCount(), 2);
    EXPECT_EQ(few.valueFor(3, true), 14.0);
    EXPECT_EQ(few.valueFor(1, false), 4.0);
    EXPECT_EQ(few.allOnValue(), 1.0);
    EXPECT_EQ(few.allOffValue(), 0.0);
    EXPECT_TRUE(ardu(params({{CHECK, 0}, {COPTER, 1}})).allDisabled());
}

TEST(ArmingChecksConfig, SkipMask) {
    // A skip mask works the other way round: a set bit turns its check off, so 0 means that
    // everything runs and unticking check 2 sets bit 2, giving 4.
    const auto skip = ardu(params({{SKIP, 0}, {COPTER, 1}}));
    EXPECT_EQ(skip.mask, ArmingCheckMask::skip);
    EXPECT_TRUE(skip.allEnabled());
    EXPECT_EQ(skip.valueFor(2, false), 4.0);
    EXPECT_EQ(skip.allOffValue(), -1.0);
    EXPECT_EQ(skip.allOnValue(), 0.0);
    ArduPilotArmingChecksConfig off = skip;
    // -1 has every bit set, so all checks are skipped. Ticking 2 clears bit 2, and ~4 is -5.
    off.field.value = -1;
    EXPECT_TRUE(off.allDisabled());
    EXPECT_EQ(off.valueFor(2, true), -5.0);
}

TEST(ArmingChecksConfig, KindRules) {
    // FS_LEAK_ENABLE makes the vehicle unsupported even though it has a check mask, and so does
    // the lack of both mask parameters.
    EXPECT_TRUE(std::holds_alternative<UnsupportedArmingChecksConfig>(
        buildArmingChecksConfig(AutopilotKind::arduPilot,
                                params({{CHECK, 1}, {QStringLiteral("FS_LEAK_ENABLE"), 0}}), std::nullopt)));
    EXPECT_TRUE(std::holds_alternative<UnsupportedArmingChecksConfig>(
        buildArmingChecksConfig(AutopilotKind::arduPilot, params({{COPTER, 1}}), std::nullopt)));
    // For an unknown autopilot SYSID_THISMAV decides: with it the set is read as ArduPilot,
    // without it as PX4, even when ARMING_CHECK is there.
    EXPECT_TRUE(std::holds_alternative<ArduPilotArmingChecksConfig>(
        buildArmingChecksConfig(AutopilotKind::unknown, params({{SYSID, 1}, {CHECK, 1}}), std::nullopt)));
    EXPECT_TRUE(std::holds_alternative<Px4ArmingChecksConfig>(
        buildArmingChecksConfig(AutopilotKind::unknown, params({{CHECK, 1}}), std::nullopt)));
}

// A missing vehicle type is a case of its own, which the VTOL checks below rely on. Any other
// configuration kind makes std::get throw.
Px4ArmingChecksConfig px4(const ParameterSet& set, std::optional<int> mavType = std::nullopt) {
    return std::get<Px4ArmingChecksConfig>(buildArmingChecksConfig(AutopilotKind::px4, set, mavType));
}

TEST(ArmingChecksConfig, Px4Levels) {
    // The value that means "off" differs by parameter: -1 for the compass angle, 0 for the CPU
    // limit, 197848 for the USB breaker. The SD card setting has three levels, and a value above 2
    // still enforces.
    struct Case {
        const char* name;
        double value;
        ArmingCheckLevel level;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"COM_ARM_MAG_ANG", -1, ArmingCheckLevel::off},
             {"COM_ARM_MAG_ANG", 45, ArmingCheckLevel::enforce},
             {"COM_CPU_MAX", 0, ArmingCheckLevel::off},
             {"CBRK_USB_CHK", 197848, ArmingCheckLevel::off},
             {"CBRK_USB_CHK", 1, ArmingCheckLevel::enforce},
             {"COM_ARM_SDCARD", 0, ArmingCheckLevel::off},
             {"COM_ARM_SDCARD", 1, ArmingCheckLevel::warn},
             {"COM_ARM_SDCARD", 2, ArmingCheckLevel::enforce},
             {"COM_ARM_SDCARD", 3, ArmingCheckLevel::enforce},
         }) {
        const auto config = px4(params({{QString::fromLatin1(c.name), c.value}}));
        // A check is listed only when the vehicle has its parameter, so one parameter gives
        // exactly one check.
        ASSERT_EQ(config.checks.size(), 1u) << c.name;
        EXPECT_EQ(config.checks[0].level(), c.level) << c.name << " " << c.value;
    }
    const auto magAngle = px4(params({{QStringLiteral("COM_ARM_MAG_ANG"), 60}})).checks[0].field;
    // The lower limit is for an angle in use; the -1 that switches the check off lies outside the
    // range.
    EXPECT_EQ(magAngle.min, 3);
    EXPECT_EQ(magAngle.max, 180);
    EXPECT_EQ(magAngle.unit, QStringLiteral("°"));
}

TEST(ArmingChecksConfig, Px4DefaultsAndVtol) {
    const auto defaults = px4(params({{QStringLiteral("CBRK_USB_CHK"), 197848},
                                      {QStringLiteral("CBRK_IO_SAFETY"), 22027},
                                      {QStringLiteral("COM_ARM_MIS_REQ"), 0},
                                      {QStringLiteral("COM_ARM_WO_GPS"), 1}}));
    // Defaults do not mean enforced: the two breakers and the mission check are off here, and
    // arming without GPS only warns.
    EXPECT_TRUE(defaults.atDefaults());
    EXPECT_EQ(defaults.count(ArmingCheckLevel::off), 3);
    EXPECT_EQ(defaults.count(ArmingCheckLevel::warn), 1);
    EXPECT_FALSE(defaults.allOff());

    const auto empty = px4(params({}));
    EXPECT_TRUE(empty.checks.empty());
    // With no checks both statements hold, as nothing contradicts them, so allOff alone does not
    // show that a check was switched off.
    EXPECT_TRUE(empty.allOff());
    EXPECT_TRUE(empty.atDefaults());

    // The VTOL breaker is listed only for MAVLink vehicle types 19 to 25. Both ends are tested,
    // along with 26 just past them, a quadrotor (2) and an unknown type.
    const auto vtol = params({{QStringLiteral("CBRK_VTOLARMING"), 0}});
    EXPECT_TRUE(px4(vtol).checks.empty());
    EXPECT_TRUE(px4(vtol, 2).checks.empty());
    EXPECT_EQ(px4(vtol, 19).checks.size(), 1u);
    EXPECT_EQ(px4(vtol, 25).checks.size(), 1u);
    EXPECT_TRUE(px4(vtol, 26).checks.empty());
}

TEST(ArmingChecksConfig, Texts) {
    // A known bit has its own title and ignores the label passed in; an unknown bit such as 25
    // shows that label and counts as medium risk.
    EXPECT_EQ(armingCheckText(3, QStringLiteral("GPS lock")).title, QStringLiteral("GPS 定位"));
    EXPECT_EQ(armingCheckText(16, QStringLiteral("Camera")).level, ArmingCheckRisk::low);
    const auto unknown = armingCheckText(25, QStringLiteral("New"));
    EXPECT_EQ(unknown.title, QStringLiteral("New"));
    EXPECT_EQ(unknown.level, ArmingCheckRisk::medium);
    EXPECT_EQ(px4ArmingCheckText(QStringLiteral("COM_ARM_ODID")).title, QStringLiteral("Remote ID"));
    EXPECT_EQ(px4ArmingCheckText(QStringLiteral("X_Y")).title, QStringLiteral("X_Y"));
    EXPECT_EQ(px4ArmingCheckText(QStringLiteral("X_Y")).purpose, QStringLiteral("解鎖前檢查相關參數。"));
}

TEST(ArmingChecksConfig, FollowsThePendingEdit) {
    VehicleConfigState state;
    state.target.autopilot = AutopilotKind::arduPilot;
    state.params = params({{CHECK, 1}, {COPTER, 1}});
    const auto before = std::get<ArduPilotArmingChecksConfig>(armingChecksOf(state));
    state.pending.set(CHECK, before.valueFor(3, false));
    const auto after = std::get<ArduPilotArmingChecksConfig>(armingChecksOf(state));
    EXPECT_FALSE(after.isEnabled(3));
    // Bit 9 is not listed for a copter, yet it reads as on, because the pending value is the full
    // mask less "all" and bit 3.
    EXPECT_TRUE(after.isEnabled(9));
    EXPECT_EQ(after.enabledCount(), 17);
    // The downloaded value is untouched until the edit is applied.
    EXPECT_EQ(state.params[CHECK], 1.0);
}

}  // namespace
}  // namespace kestrix
