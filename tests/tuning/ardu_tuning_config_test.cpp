/*
 * Feeds small parameter sets to buildArduTuning and checks what comes out: which sections appear,
 * which choices they offer, and which edits a slider or switch pick produces. The shared copter()
 * helper supplies the three parameters that make a set count as available, and each test adds the
 * few it is about. The edit functions are compared as whole ParameterValues, so an extra or
 * missing parameter fails a test as much as a wrong number does.
 */
#include <gtest/gtest.h>

#include "vehicle_setup/tuning_config/ardu_tuning_config.h"

namespace kestrix {
namespace {

// Entries in extra are set after the three base values, so a repeated name replaces the base one:
// the last test raises MOT_SPIN_ARM from 0.1 this way. With available false the base is left out
// and extra stands alone.
ParameterSet copter(std::initializer_list<ParameterValues::Entry> extra, bool available = true) {
    ParameterValues values;
    if (available) {
        values.set(QStringLiteral("ATC_ANG_RLL_P"), 4.5);
        values.set(QStringLiteral("ATC_RAT_RLL_P"), 0.135);
        values.set(QStringLiteral("MOT_SPIN_ARM"), 0.1);
    }
    for (const auto& [name, value] : extra) values.set(name, value);
    return ParameterSet(values, {}, values.size(), values.size(), ParameterSyncStatus::complete);
}

TEST(ArduTuningConfig, UnavailableGivesTheEmptyConfiguration) {
    // TUNE is present here, yet without the base parameters it must not open the in-flight
    // section.
    const auto config = buildArduTuning(copter({{QStringLiteral("TUNE"), 0}}, false));
    EXPECT_EQ(config, ArduTuningConfig{});
    EXPECT_TRUE(config.sections().isEmpty());
}

TEST(ArduTuningConfig, SectionsFollowContent) {
    // A value of 0 still counts as reported: presence decides, not size. The flight response
    // section comes from the base gains.
    const auto rangeOnly = buildArduTuning(copter({{QStringLiteral("TUNE_MIN"), 0}}));
    EXPECT_EQ(rangeOnly.sections(),
              (QList<ArduTuningSection>{ArduTuningSection::flightResponse, ArduTuningSection::inFlightTuning}));
    ASSERT_EQ(rangeOnly.inFlightFields.size(), 1);
    EXPECT_EQ(rangeOnly.inFlightFields[0].name, QStringLiteral("TUNE_MIN"));

    // An RCn_OPTION parameter is enough to build the switch, but the AutoTune section needs more
    // than that, such as AUTOTUNE_AXES below.
    const auto switchOnly = buildArduTuning(copter({{QStringLiteral("RC7_OPTION"), 0}}));
    ASSERT_TRUE(switchOnly.autoTuneSwitch);
    EXPECT_FALSE(switchOnly.sections().contains(ArduTuningSection::autoTune));

    const auto axes = buildArduTuning(copter({{QStringLiteral("AUTOTUNE_AXES"), 7}}));
    ASSERT_EQ(axes.autoTuneAxes.size(), 3);
    EXPECT_EQ(axes.autoTuneAxes[2].label, QStringLiteral("偏航（Yaw）"));
    EXPECT_TRUE(axes.sections().contains(ArduTuningSection::autoTune));
}

TEST(ArduTuningConfig, AutoTuneSwitchCandidatesAndMoves) {
    ParameterValues values;
    values.set(QStringLiteral("ATC_ANG_RLL_P"), 4.5);
    values.set(QStringLiteral("ATC_RAT_RLL_P"), 0.135);
    values.set(QStringLiteral("MOT_SPIN_ARM"), 0.1);
    // Takes channel 8 out of the candidates, although the loop below gives it an option parameter
    // like channels 6 to 16.
    values.set(QStringLiteral("FLTMODE_CH"), 8);
    for (int c = 6; c <= 16; ++c) values.set(rcOptionParam(c), 0);
    // Two channels hold 17, the value that marks the AutoTune switch. The lower one, 7, is
    // reported as current, and a move has to clear both.
    values.set(QStringLiteral("RC7_OPTION"), 17);
    values.set(QStringLiteral("RC9_OPTION"), 17);
    const ParameterSet set(values, {}, values.size(), values.size(), ParameterSyncStatus::complete);

    const auto config = buildArduTuning(set);
    ASSERT_TRUE(config.autoTuneSwitch);
    EXPECT_EQ(config.autoTuneSwitch->channels, (QList<int>{6, 7, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(config.autoTuneSwitch->channel, 7);

    EXPECT_EQ(autoTuneSwitchEdits(set, 10),
              (ParameterValues{{QStringLiteral("RC7_OPTION"), 0}, {QStringLiteral("RC9_OPTION"), 0},
                               {QStringLiteral("RC10_OPTION"), 17}}));
    // No channel means clearing alone: both holders go to 0 and nothing receives 17.
    EXPECT_EQ(autoTuneSwitchEdits(set, std::nullopt),
              (ParameterValues{{QStringLiteral("RC7_OPTION"), 0}, {QStringLiteral("RC9_OPTION"), 0}}));
}

TEST(ArduTuningConfig, TuneOptionsKeepAnUnknownCode) {
    const auto config = buildArduTuning(copter({{QStringLiteral("TUNE"), 23}}));
    ASSERT_EQ(config.inFlightFields.size(), 1);
    const auto& choices = config.inFlightFields[0].choices;
    // The 36 known choices plus one appended for 23, labelled with its bare number so the
    // vehicle's current value stays selectable. A known code such as 4 adds nothing, which the
    // last check covers.
    ASSERT_EQ(choices.size(), 37u);
    EXPECT_EQ(choices[35].second, QStringLiteral("Loiter 速度"));
    EXPECT_EQ(choices[36], (std::pair<long long, QString>{23, QStringLiteral("23")}));

    EXPECT_EQ(buildArduTuning(copter({{QStringLiteral("TUNE"), 4}})).inFlightFields[0].choices.size(), 36u);
}

TEST(ArduTuningConfig, SliderEditsCarryCoupledGains) {
    const auto config = buildArduTuning(copter({{QStringLiteral("ATC_RAT_RLL_I"), 0.135},
                                                {QStringLiteral("ATC_RAT_PIT_P"), 0.135},
                                                {QStringLiteral("PSC_ACCZ_P"), 0.3},
                                                {QStringLiteral("PSC_ACCZ_I"), 0.6}}));
    ASSERT_GE(config.flightResponse.size(), 2);
    const auto& rollPitch = config.flightResponse[0];
    EXPECT_EQ(rollPitch.slider, FlightResponseSlider::rollPitch);
    // ATC_RAT_PIT_I is absent from this set, so no edit is made for it.
    EXPECT_EQ(rollPitch.edits(0.15), (ParameterValues{{QStringLiteral("ATC_RAT_RLL_P"), 0.15},
                                                      {QStringLiteral("ATC_RAT_RLL_I"), 0.15},
                                                      {QStringLiteral("ATC_RAT_PIT_P"), 0.15}}));
    const auto& climb = config.flightResponse[1];
    EXPECT_EQ(climb.slider, FlightResponseSlider::climb);
    // The coupled gain is twice the picked one, rounded to six decimals: 2 × 0.3333333 = 0.6666666
    // becomes 0.666667. The picked value itself passes through unrounded.
    EXPECT_EQ(climb.edits(0.3333333), (ParameterValues{{QStringLiteral("PSC_ACCZ_P"), 0.3333333},
                                                       {QStringLiteral("PSC_ACCZ_I"), 0.666667}}));
}

TEST(ArduTuningConfig, SpinArmedTooHigh) {
    // Equal values are not too high; an excess of 0.0000011 is. Without MOT_SPIN_MIN there is
    // nothing to compare with, so the answer is false.
    EXPECT_FALSE(spinArmedTooHigh(copter({{QStringLiteral("MOT_SPIN_MIN"), 0.1}})));
    EXPECT_TRUE(spinArmedTooHigh(copter({{QStringLiteral("MOT_SPIN_ARM"), 0.1000011}, {QStringLiteral("MOT_SPIN_MIN"), 0.1}})));
    EXPECT_FALSE(spinArmedTooHigh(copter({})));
}

}  // namespace
}  // namespace kestrix
