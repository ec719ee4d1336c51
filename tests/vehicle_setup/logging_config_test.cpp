/*
 * Feeds small parameter sets to buildLoggingConfig and checks which blocks, check boxes and number
 * fields it derives from them. The parameters present decide the outcome as much as the autopilot
 * kind does. The last test goes through VehicleConfigState instead, to see how pending edits and
 * the reboot flags of the config meet in the list of changes.
 */
#include <gtest/gtest.h>

#include "vehicle_setup/logging/logging_config.h"
#include "vehicle_setup/core/vehicle_config_state.h"

namespace kestrix {
namespace {

ParameterSet params(std::initializer_list<ParameterValues::Entry> entries) {
    return ParameterSet(ParameterValues(entries), {}, 0, 0, ParameterSyncStatus::complete);
}

// An unknown autopilot is accepted once SYSID_THISMAV is present, while PX4 is refused even with a
// LOG_ parameter. A block appears only if one of its parameters does: LOG_DISARMED alone gives
// options and no storage.
TEST(LoggingConfig, OnlyArduPilotHasBlocks) {
    const auto set = params({{"LOG_DISARMED", 1}});
    EXPECT_FALSE(buildLoggingConfig(AutopilotKind::px4, set).supported());
    EXPECT_FALSE(buildLoggingConfig(AutopilotKind::unknown, set).supported());
    EXPECT_TRUE(buildLoggingConfig(AutopilotKind::unknown, params({{"SYSID_THISMAV", 1}, {"LOG_DISARMED", 1}})).supported());

    const auto only = buildLoggingConfig(AutopilotKind::arduPilot, set);
    EXPECT_EQ(only.sections(), (std::vector{LoggingSection::options}));
    EXPECT_FALSE(only.block(LoggingSection::storage).has_value());
}

TEST(LoggingConfig, ContentBitsByVehicleAndRebootNames) {
    struct Case {
        std::initializer_list<ParameterValues::Entry> type;
        std::size_t bits;
    };
    for (const auto& c : {Case{{{"MODE1", 0}, {"THR_FAILSAFE", 1}}, 17}, Case{{{"THR_FAILSAFE", 1}}, 18}, Case{{}, 20}}) {
        ParameterValues values(c.type);
        values.set("LOG_BITMASK", 176126);
        values.set("LOG_BACKEND_TYPE", 1);
        const auto config =
            buildLoggingConfig(AutopilotKind::arduPilot, ParameterSet(values, {}, 0, 0, ParameterSyncStatus::complete));
        const auto storage = config.block(LoggingSection::storage);
        ASSERT_TRUE(storage.has_value());
        // The 3 backend checks come on top of the content bits, so the first case has 3 + 17 = 20.
        EXPECT_EQ(storage->checks.size(), 3 + c.bits);
        // Neither LOG_MAX_FILES nor LOG_FILE_MB_FREE is in the set, so storage has checks but no
        // number fields.
        EXPECT_TRUE(storage->values.empty());
        EXPECT_EQ(config.rebootParams(), (QSet<QString>{"LOG_BACKEND_TYPE"}));
    }
}

TEST(LoggingConfig, ValuesAndAnUnknownChoice) {
    const auto config = buildLoggingConfig(
        AutopilotKind::arduPilot, params({{"LOG_MAX_FILES", 100}, {"LOG_FILE_MB_FREE", 500}, {"LOG_FILE_RATEMAX", 0},
                                          {"LOG_DISARMED", 5}, {"EK3_LOG_LEVEL", 0}}));
    EXPECT_EQ(config.sections(),
              (std::vector{LoggingSection::storage, LoggingSection::rateLimits, LoggingSection::options}));
    const auto storage = *config.block(LoggingSection::storage);
    EXPECT_EQ(storage.values[0].max, 500);
    EXPECT_TRUE(storage.values[0].reboot);
    EXPECT_EQ(storage.values[1].unit, "MB");
    EXPECT_EQ(config.block(LoggingSection::rateLimits)->values[0].decimals, 1);
    const auto options = *config.block(LoggingSection::options);
    // The current value 5 is not a listed choice, so it is appended with its number as text and
    // can still be shown.
    EXPECT_EQ(options.values[0].choices.back(), (std::pair<long long, QString>{5, "5"}));
    EXPECT_EQ(options.values[1].name, "EK3_LOG_LEVEL");
    EXPECT_EQ(config.rebootParams(), (QSet<QString>{"LOG_MAX_FILES"}));
}

TEST(LoggingConfig, ABackendEditNeedsARebootAndAContentBitEditDoesNot) {
    VehicleConfigState state;
    state.target.autopilot = AutopilotKind::arduPilot;
    state.params = params({{"LOG_BACKEND_TYPE", 1}, {"LOG_BITMASK", 0x80000004}});
    state.pending.set("LOG_BACKEND_TYPE", 3);
    // Skips the 3 backend checks to reach content bit 2; the assertion below guards that ordering.
    const auto bit2 = loggingOf(state).block(LoggingSection::storage)->checks[3 + 2];
    ASSERT_EQ(bit2.bit, 2);
    // 0x80000004 has bits 2 and 31 set; clearing bit 2 must leave bit 31, which has no check box.
    state.pending.set("LOG_BITMASK", bit2.valueForChecked(false));
    EXPECT_EQ(*state.pending.value("LOG_BITMASK"), 0x80000000);  // unlisted bits kept
    const auto changes = state.changes();
    // Changes keep edit order: the backend was edited first, the bitmask second.
    EXPECT_TRUE(changes[0].reboot);
    EXPECT_FALSE(changes[1].reboot);
}

}  // namespace
}  // namespace kestrix
