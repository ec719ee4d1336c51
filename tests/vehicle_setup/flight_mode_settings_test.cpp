/*
 * Checks how raw parameters become flight mode settings for PX4, ArduPilot copters and rovers, and
 * how a PWM reading picks one of six mode positions. Each test builds a small complete parameter
 * set, passes it to flightModeSettings with the mode and option names it needs, and inspects the
 * slots, switches, options and channel labels. Position lookups take the settings and the same
 * parameters again, since calibration is read from the latter.
 */
#include <gtest/gtest.h>

#include "vehicle_setup/flight_modes/flight_mode_settings.h"

namespace kestrix {
namespace {

ParameterSet setOf(std::initializer_list<std::pair<const char*, double>> entries) {
    ParameterValues values;
    for (const auto& [name, value] : entries) values.set(QString::fromLatin1(name), value);
    return ParameterSet(values, {}, values.size(), values.size(), ParameterSyncStatus::complete);
}

// The first entry with the key decides, so a key present under another text counts as not offered.
bool offers(const EditableField& field, long long key, const QString& text) {
    for (const auto& [k, t] : field.choices) {
        if (k == key) return t == text;
    }
    return false;
}

TEST(FlightModeSettingsTest, Px4WithoutModeChannelIsUnsupportedButKeepsSlotsAndHeldSwitches) {
    const auto p = setOf({{"COM_FLTMODE1", 2}, {"RC_MAP_KILL_SW", 7}, {"RC_MAP_ARM_SW", 0}});
    const auto s = flightModeSettings(p, AutopilotKind::px4, {}, {});
    EXPECT_FALSE(s.supported());
    // All six slots exist even though only the first has a parameter; the others just have no
    // value.
    ASSERT_EQ(s.modeSlots.size(), 6u);
    EXPECT_EQ(s.modeSlots[0].value, 2);
    EXPECT_TRUE(offers(s.modeSlots[0], 13, "Precision Land"));
    EXPECT_FALSE(s.modeSlots[1].value);
    ASSERT_EQ(s.switches.size(), 2u);
    // The order is fixed and does not follow the input, where the kill switch came first. A switch
    // mapped to 0 is still listed.
    EXPECT_EQ(s.switches[0].label, "Arm switch channel");
    EXPECT_EQ(s.switches[1].shortLabel, "Kill");
    EXPECT_TRUE(s.options.empty());
    EXPECT_FALSE(s.arduPilot);
}

TEST(FlightModeSettingsTest, ModeChannelOutsideOneToEighteenHasNoNumberOrPosition) {
    // 0 and 19 lie just outside the valid channels. The parameter exists, so the settings are
    // supported, but there is no channel to read.
    for (double channel : {0.0, 19.0}) {
        const auto p = setOf({{"RC_MAP_FLTMODE", channel}});
        const auto s = flightModeSettings(p, AutopilotKind::px4, {}, {});
        EXPECT_TRUE(s.supported());
        EXPECT_FALSE(s.modeChannelNumber());
        EXPECT_FALSE(activeFlightModeSlot(s, p, 1500));
    }
    const auto s = flightModeSettings(setOf({{"RC_MAP_FLTMODE", 19}}), AutopilotKind::px4, {}, {});
    EXPECT_TRUE(offers(s.modeChannel, 19, "19"));
    EXPECT_TRUE(offers(s.modeChannel, 0, "Unassigned"));
    EXPECT_TRUE(offers(s.modeChannel, 18, "Channel 18"));
}

TEST(FlightModeSettingsTest, Px4PositionsFollowTheChannelCalibration) {
    const Px4ChannelCalibration normal;
    // Most pairs sit on the edge of a band: 1106 is still position 1 and 1107 is already 2; 1806
    // is 5 and 1807 is 6.
    for (auto [pwm, position] : {std::pair{1000, 1}, {1106, 1}, {1107, 2}, {1281, 2}, {1282, 3}, {1457, 4},
                                 {1500, 4}, {1632, 5}, {1806, 5}, {1807, 6}, {2000, 6}}) {
        EXPECT_EQ(px4ModeSlot(pwm, normal), position) << pwm;
    }
    const auto p = setOf({{"RC_MAP_FLTMODE", 6}, {"RC6_REV", -1}});
    const auto s = flightModeSettings(p, AutopilotKind::px4, {}, {});
    // Channel 6 is reversed by RC6_REV, so the lowest PWM gives the last position and not the
    // first.
    EXPECT_EQ(activeFlightModeSlot(s, p, 1000), 6);
    EXPECT_FALSE(activeFlightModeSlot(s, p, std::nullopt));
    // A trim at the maximum leaves nothing above it: every higher PWM normalises to 0.
    const Px4ChannelCalibration flat{1000, 2000, 2000, 0, false};
    // The span above the trim is 2000 - 2000 = 0, so scaling by it would divide zero by zero.
    EXPECT_EQ(flat.normalize(2000), 0);
    // A minimum above the maximum still gives a position.
    const int crossed = px4ModeSlot(1500, {2000, 1000, 1500, 0, false});
    EXPECT_GE(crossed, 1);
    EXPECT_LE(crossed, 6);
}

TEST(FlightModeSettingsTest, ArduPilotUsesFixedBands) {
    const auto p = setOf({{"FLTMODE_CH", 5}, {"SYSID_THISMAV", 1}});
    const auto s = flightModeSettings(p, AutopilotKind::unknown, {}, {});
    ASSERT_TRUE(s.arduPilot);
    // The upper edges 1230, 1360, 1490, 1620 and 1749 belong to the lower band, and 1750 starts
    // position 6. No calibration parameter is involved.
    for (auto [pwm, position] : {std::pair{1230, 1}, {1231, 2}, {1360, 2}, {1490, 3}, {1620, 4}, {1749, 5}, {1750, 6}}) {
        EXPECT_EQ(activeFlightModeSlot(s, p, pwm), position) << pwm;
    }
}

TEST(FlightModeSettingsTest, ArduPilotOptionsSkipChannelsInUseWithoutAnOption) {
    const ChoiceNames names{{0, "Do Nothing"}, {41, "ArmDisarm"}};
    auto options = [&](const ParameterSet& p) {
        std::vector<int> channels;
        for (const auto& o : flightModeSettings(p, AutopilotKind::arduPilot, {}, names).options) channels.push_back(o.channel);
        return channels;
    };
    // Channel 5 selects the mode and its option is 0, so it is left out; 6 and 7 are free and stay
    // available.
    EXPECT_EQ(options(setOf({{"FLTMODE_CH", 5}, {"RC5_OPTION", 0}, {"RC6_OPTION", 0}, {"RC7_OPTION", 0}})),
              (std::vector<int>{6, 7}));
    // A stick channel moved onto 7 hides its empty option.
    EXPECT_EQ(options(setOf({{"RCMAP_YAW", 7}, {"RC7_OPTION", 0}})), std::vector<int>{});
    EXPECT_EQ(options(setOf({{"FLTMODE_CH", 8}, {"RC8_OPTION", 0}})), std::vector<int>{});
    // A mode channel that also has a real option stays listed, so the double use remains visible.
    EXPECT_EQ(options(setOf({{"FLTMODE_CH", 8}, {"RC8_OPTION", 41}})), std::vector<int>{8});
    const auto s = flightModeSettings(setOf({{"FLTMODE_CH", 8}, {"RC8_OPTION", 41}, {"RC9_OPTION", 77}}),
                                      AutopilotKind::arduPilot, {}, names);
    // Option 77 has no name and is shown as its number. Channel 8 carries both of its uses.
    EXPECT_EQ(s.channelLabels(), (std::map<int, QStringList>{{8, {"Mode", "ArmDisarm"}}, {9, {"77"}}}));
}

TEST(FlightModeSettingsTest, RoverSlotsUseTheModeParameters) {
    const auto p = setOf({{"MODE_CH", 8}, {"MODE1", 0}, {"MODE6", 99}});
    const QList<FlightModeChoice> modes{{"MANUAL", 0}, {"HOLD", 4}, {"Manual", 0}};
    const auto s = flightModeSettings(p, AutopilotKind::arduPilot, modes, {});
    EXPECT_EQ(s.modeChannel.name, "MODE_CH");
    EXPECT_EQ(s.modeSlots[0].name, "MODE1");
    EXPECT_TRUE(offers(s.modeSlots[0], 0, "Manual"));  // a later duplicate number wins
    // Mode 99 is not in the list, so slot 6 adds it under its own number.
    EXPECT_TRUE(offers(s.modeSlots[5], 99, "99"));
    EXPECT_EQ(s.modeChannelNumber(), 8);
}

TEST(FlightModeSettingsTest, ChannelLabelsListTheModeThenTheSwitches) {
    const auto p = setOf({{"RC_MAP_FLTMODE", 5}, {"RC_MAP_ARM_SW", 5}, {"RC_MAP_KILL_SW", 0}, {"RC_MAP_RETURN_SW", 7}});
    const auto s = flightModeSettings(p, AutopilotKind::px4, {}, {});
    // Channel 5 has two uses, with the mode first. The kill switch is on 0, meaning unassigned, so
    // no label is made for it.
    EXPECT_EQ(s.channelLabels(), (std::map<int, QStringList>{{5, {"Mode", "Arm"}}, {7, {"Return"}}}));
}

TEST(FlightModeSettingsTest, OptionNamesComeFromTheFirstDescribedOptionParameter) {
    EXPECT_TRUE(rcOptionNames(ParameterMetadata()).empty());
    ParameterMeta meta;
    meta.name = "RC9_OPTION";
    meta.options = {{0, "Do Nothing"}, {41, "ArmDisarm"}};
    const ParameterMetadata metadata({meta}, ParameterMetadataSource::bundled);
    // Only channel 9 is described here, so the lookup may not depend on one fixed channel.
    EXPECT_EQ(rcOptionNames(metadata), (ChoiceNames{{0, "Do Nothing"}, {41, "ArmDisarm"}}));
}

}  // namespace
}  // namespace kestrix
