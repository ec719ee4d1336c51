/*
 * Checks how radio parameters turn into a channel mapping, how PWM values turn into fractions, and
 * how the display settings are stored. The mapping and fraction tests are plain calls on parameter
 * sets built in place, with the autopilot kind deciding which parameter names count. The settings
 * test works on a real preferences file in a temporary directory and runs the repository's
 * coroutines to their end with wait().
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include "core/preferences.h"
#include "vehicle_setup/radio/radio_display_settings.h"
#include "vehicle_setup/radio/radio_mapping.h"

namespace kestrix {
namespace {

// The counts stay 0 because the functions under test go by the values alone.
ParameterSet setOf(ParameterValues values) { return {std::move(values), {}, 0, 0, ParameterSyncStatus::complete}; }

TEST(RadioMapping, ReadsChannelsAndRangesByTheAutopilotsNames) {
    // ArduPilot without RCMAP_YAW: yaw is channel 4 with channel 4's range.
    const auto ardu = radioMapping(setOf({{"RCMAP_ROLL", 2}, {"RCMAP_PITCH", 1}, {"RC4_MIN", 1100}, {"RC4_MAX", 1900},
                                          {"RC4_TRIM", 1490}, {"RC4_REVERSED", 1}, {"RC2_REV", -1}}),
                                     AutopilotKind::arduPilot);
    EXPECT_EQ(ardu.yaw, (RcChannelRange{4, 1100, 1900, 1490, true}));
    EXPECT_EQ(ardu.roll, (RcChannelRange{2, 1000, 2000, 1500, false}));  // PX4's name is not read
    // Pitch is the only function on channel 1, since RCMAP_ROLL moved roll to channel 2.
    EXPECT_EQ(ardu.functionsOn(1), std::vector<RcFunction>{RcFunction::pitch});
    EXPECT_TRUE(ardu.functionsOn(7).empty());

    // PX4: 0 and 19 are unassigned; reversal below 0.
    const auto px4 = radioMapping(setOf({{"RC_MAP_YAW", 0}, {"RC_MAP_ROLL", 19}, {"RC_MAP_THROTTLE", 3}, {"RC3_REV", -1}}),
                                  AutopilotKind::px4);
    EXPECT_EQ(px4.yaw, RcChannelRange{});
    EXPECT_EQ(px4.roll, RcChannelRange{});
    EXPECT_EQ(px4.throttle, (RcChannelRange{3, 1000, 2000, 1500, true}));

    // Unknown autopilot: ArduPilot names when RCMAP_ROLL is there, else PX4 names.
    EXPECT_EQ(radioMapping(setOf({{"RCMAP_ROLL", 5}}), AutopilotKind::unknown).roll.channel, 5);
    EXPECT_EQ(radioMapping(setOf({{"RC_MAP_ROLL", 6}}), AutopilotKind::unknown).roll.channel, 6);
}

TEST(RadioMapping, FractionsReverseParamsAndLiveValues) {
    // A range with no width would divide by zero, so every input gives the middle.
    EXPECT_DOUBLE_EQ((RcChannelRange{1, 1500, 1500, 1500, false}).fraction(1900), 0.5);
    const RcChannelRange reversed{1, 1000, 2000, 1500, true};
    // (1250 - 1000) / 1000 is 0.25, and reversal turns it into 0.75.
    EXPECT_DOUBLE_EQ(reversed.fraction(1250), 0.75);
    // 900 lies below the minimum and is clamped to 0 before the reversal makes it 1.
    EXPECT_DOUBLE_EQ(reversed.fraction(900), 1.0);
    EXPECT_DOUBLE_EQ((RcChannelRange{1, 1000, 2000, 1200, false}).trimFraction(), 0.2);

    const auto px4 = setOf({{"RC1_REV", 1}});
    EXPECT_EQ(rcReverseParam(1, px4, AutopilotKind::px4), (RcReverseParam{"RC1_REV", true}));
    // Without the parameter in the set there is nothing to edit, so no name is offered.
    EXPECT_EQ(rcReverseParam(2, px4, AutopilotKind::px4), std::nullopt);
    const auto ap = rcReverseParam(3, setOf({{"RC3_REVERSED", 0}}), AutopilotKind::arduPilot);
    ASSERT_TRUE(ap);
    EXPECT_FALSE(ap->isSigned);
    // The unsigned kind reads 1 as reversed and 0 as normal; PX4's signed kind uses -1 and 1.
    EXPECT_TRUE(ap->reads(1));
    EXPECT_FALSE(ap->reads(0));

    RcStatus status;
    status.channels = std::vector<std::optional<int>>(9, 1500);
    // Index 1 is channel 2, a channel without a value.
    status.channels[1] = std::nullopt;
    EXPECT_EQ(rcLivePwm(status, 9), 1500);  // no count: the list decides
    EXPECT_EQ(rcLivePwm(status, 2), std::nullopt);
    EXPECT_EQ(rcLivePwm(status, 10), std::nullopt);
    EXPECT_EQ(rcLivePwm(status, 0), std::nullopt);
    EXPECT_EQ(rcLivePwm(status, std::nullopt), std::nullopt);
    EXPECT_EQ(rcLivePwm(std::nullopt, 1), std::nullopt);
    // A reported count of 8 hides channel 9 although the list still holds a value for it.
    status.channelCount = 8;
    EXPECT_EQ(rcLivePwm(status, 9), std::nullopt);
}

template <typename T>
T wait(QCoro::Task<T> task) {
    // Runs the event loop until the coroutine finishes, then returns its result. A task can only
    // be moved, not copied.
    return QCoro::waitFor(std::move(task));
}

TEST(RadioDisplaySettings, StoredUnderTheirKeysWithDefaultsForAnythingElse) {
    QTemporaryDir dir;
    const QString file = dir.filePath("preferences.ini");
    RadioDisplaySettingsRepositoryImpl repository{RadioDisplaySettingsDataSource(file)};
    EXPECT_EQ(wait(repository.load()).value(), RadioDisplaySettings{});
    ASSERT_TRUE(wait(repository.save({1, true})));
    EXPECT_EQ(wait(repository.load()).value(), (RadioDisplaySettings{1, true}));
    // Reading the file directly pins the key names; renaming a key would lose the settings users
    // have stored.
    EXPECT_EQ(Preferences(file).getInt("radio_stick_mode"), 1);
    EXPECT_EQ(Preferences(file).getBool("radio_centered_throttle"), true);

    // Two numbers outside the valid modes and one text that is no number all fall back to mode 2.
    for (const char* stored : {"3", "0", "two"}) {
        Preferences(file).write({Preferences::text("radio_stick_mode", stored)});
        EXPECT_EQ(wait(repository.load()).value().stickMode, 2) << stored;
    }

    // The path runs through preferences.ini, by now a regular file, so no file can be created
    // below it and the save has to fail.
    RadioDisplaySettingsRepositoryImpl unwritable{RadioDisplaySettingsDataSource(file + "/p.ini")};
    const auto saved = wait(unwritable.save({1, false}));
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message.startsWith("儲存遙控器顯示設定失敗：")) << saved.error().message.toStdString();
}

}  // namespace
}  // namespace kestrix
