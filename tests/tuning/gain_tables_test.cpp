/*
 * Checks the gain tables that rulers and PID tuning share: which values a gain accepts, how a step
 * moves, how a value is written, and how lookups choose a table. Most numeric cases use
 * MC_ROLLRATE_K, whose range is 0.3 to 3.0 in steps of 0.05.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vehicle_setup/tuning_config/tuning_tables.h"

namespace kestrix {
namespace {

// An unknown name is reported but not fatal; the default gain returned then lets the remaining
// checks run without reading an empty optional.
TuningGain gain(const char* name) {
    auto found = pidTuningGain(QString::fromLatin1(name));
    EXPECT_TRUE(found.has_value()) << name;
    return found.value_or(TuningGain{});
}

TEST(GainTables, AcceptsWidensTheRangeByAThousandthOfAStep) {
    const TuningGain k = gain("MC_ROLLRATE_K");
    // A thousandth of the 0.05 step is 0.00005, so the lower limit is effectively 0.29995: 0.29996
    // passes and 0.2999 does not. This absorbs rounding in values that come back from a vehicle.
    EXPECT_TRUE(k.accepts(0.29996));
    EXPECT_TRUE(k.accepts(3.00004));
    EXPECT_FALSE(k.accepts(0.2999));
    EXPECT_FALSE(k.accepts(3.0001));
    EXPECT_FALSE(k.accepts(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(k.accepts(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(k.accepts(-std::numeric_limits<double>::infinity()));
}

TEST(GainTables, SteppedMovesAlongTheGrid) {
    const TuningGain k = gain("MC_ROLLRATE_K");
    struct Case {
        int n;
        double value;
        std::optional<double> expected;
    };
    // An off-grid value goes to the next grid point in the step's direction: 0.32 gives 0.35
    // upwards and 0.3 downwards. 0.34999 is close enough to count as 0.35, so it moves on to 0.4
    // and not by a barely visible amount. At the limit, with zero steps or from NaN, there is no
    // result.
    const Case cases[] = {
        {+1, 0.3, 0.35}, {-1, 0.32, 0.3}, {+1, 0.32, 0.35}, {+1, 0.34999, 0.4},
        {+1, 3.0, std::nullopt}, {0, 1.0, std::nullopt}, {+2, 0.3, 0.4}, {-2, 0.4, 0.3},
        {+1, std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = k.stepped(c.n, c.value);
        ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.n << " " << c.value;
        if (result) {
            EXPECT_DOUBLE_EQ(*result, *c.expected) << c.n << " " << c.value;
        }
    }
    EXPECT_FALSE(gain("MC_ROLLRATE_D").stepped(-1, 0.0004));
}

TEST(GainTables, TextKeepsOffGridValuesVisible) {
    const TuningGain k = gain("MC_ROLLRATE_K");
    EXPECT_EQ(tuningGainText(k, 0.3), QStringLiteral("0.30"));
    // A value on the grid gets two decimals; one off the grid gets four, so it is not mistaken for
    // a grid value.
    EXPECT_EQ(tuningGainText(k, 0.123456), QStringLiteral("0.1235"));
    EXPECT_EQ(tuningGainText(k, 2.0), QStringLiteral("2.00"));
}

TEST(GainTables, LookupAcrossBothTables) {
    EXPECT_DOUBLE_EQ(gain("ATC_RAT_YAW_D").max, 0.02);
    EXPECT_DOUBLE_EQ(gain("ATC_RAT_RLL_D").max, 0.05);
    EXPECT_FALSE(pidTuningGain(QStringLiteral("NOT_A_GAIN")));
    EXPECT_EQ(gain("MC_ROLLRATE_K").label, QStringLiteral("Overall Multiplier (MC_ROLLRATE_K)"));
    EXPECT_EQ(gain("MPC_Z_VEL_I_ACC").label, QStringLiteral("Integral gain (MPC_Z_VEL_I_ACC)"));
    EXPECT_EQ(gain("ATC_RAT_RLL_P").label, QStringLiteral("橫滾軸角速率控制器 P 增益"));
    EXPECT_EQ(gain("ATC_ANG_PIT_P").rulerTicks, 5);

    const auto& all = pidTuningGains();
    EXPECT_EQ(all.front().name, QStringLiteral("MC_ROLLRATE_K"));
    EXPECT_EQ(all.back().name, QStringLiteral("ATC_RAT_YAW_D"));
    // One list joins both tables, the MC_ and MPC_ gains first and the ATC_ ones after.
    EXPECT_EQ(all.size(), 19 + 12);
}

TEST(GainTables, TablesAndAxes) {
    // The ArduCopter table has no velocity entry of its own to return, so the lookup falls back to
    // its rate tuning instead of failing.
    EXPECT_EQ(tuningSpec(TuningController::velocity, &arduCopterTuningSpecs()), arduCopterTuning());
    const auto& velocity = tuningSpec(TuningController::velocity);
    EXPECT_EQ(velocity.unit, QStringLiteral("m/s"));
    EXPECT_EQ(velocity.axis(TuningAxis::vertical).title, QStringLiteral("Vertical Velocity"));
    // Roll is not an axis of the velocity controller, so the lookup answers with horizontal.
    EXPECT_EQ(velocity.axis(TuningAxis::roll).axis, TuningAxis::horizontal);
    EXPECT_EQ(tuningSpec(TuningController::position).windowSeconds, 50.0);
}

TEST(GainTables, AvailabilityAndSettings) {
    const ParameterSet px4({{QStringLiteral("MC_ROLLRATE_K"), 1.0}}, {}, 1, 1, ParameterSyncStatus::complete);
    EXPECT_TRUE(pidTuningAvailable(px4));
    EXPECT_FALSE(arduCopterTuningAvailable(px4));
    const ParameterSet ardu({{QStringLiteral("ATC_ANG_RLL_P"), 4.5},
                             {QStringLiteral("ATC_RAT_RLL_P"), 0.135},
                             {QStringLiteral("MOT_SPIN_ARM"), 0.1}},
                            {}, 3, 3, ParameterSyncStatus::complete);
    EXPECT_TRUE(arduCopterTuningAvailable(ardu));

    // An empty set still yields the field's kind, choices and limits; just the value is missing.
    const EditableField airmode = tuningSetting(ParameterSet(), QStringLiteral("MC_AIRMODE"));
    EXPECT_EQ(airmode.kind, FieldKind::choice);
    EXPECT_FALSE(airmode.value);
    EXPECT_EQ(airmode.choices.size(), 3u);
    const EditableField thr = tuningSetting(ParameterSet(), QStringLiteral("THR_MDL_FAC"));
    EXPECT_EQ(thr.kind, FieldKind::decimal);
    EXPECT_EQ(thr.max, 1.0);
    EXPECT_EQ(thr.decimals, 2);
}

}  // namespace
}  // namespace kestrix
