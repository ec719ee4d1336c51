// Flight-mode names and numbers per autopilot and airframe, and which modes an operator may pick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine_support.h"
#include "kestrix_core.h"
#include "mode_tables.h"

namespace vantrel::test {
namespace {

// Names come back in the order in which forEachSelectable visits the entries. Each is copied into
// a std::string, so the list stays valid after a temporary table passed in here is gone.
std::vector<std::string> selectable(const ModeTable& table) {
    std::vector<std::string> names;
    table.forEachSelectable([&](const ModeEntry& entry) { names.emplace_back(entry.name); });
    return names;
}

// Compares whole names, so "RTL" is not found through "SMART_RTL" or "AUTO_RTL". The checks that a
// mode is absent rely on this.
bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ModeTables, NamesAndNumbersPerAutopilotAndAirframe) {
    struct Case {
        std::uint8_t autopilot;
        std::uint8_t type;
        std::uint32_t customMode;
        const char* name;
        // Independent of the name: GUIDED has a name of its own but no standard counterpart, so
        // its row expects UNKNOWN here.
        std::int32_t standard;
    };
    // The PX4 numbers hold the main mode in bits 16 to 23 and the sub mode in bits 24 to 31.
    // 84148224 is 0x05040000, main mode 4 with sub mode 5, hence RTL; 184811520 is 0x0B040000,
    // whose sub mode 11 has no name of its own, so the main mode's name AUTO is expected.
    // ArduPilot numbers mean something only together with the airframe: 4 is GUIDED on a quadrotor
    // and HOLD on a rover. Numbers found in no table read as "MODE" and the number.
    const Case cases[] = {
        {mav::MavAutopilot::PX4, mav::MavType::QUADROTOR, 65536, "MANUAL", KESTRIX_FLIGHT_MODE_MANUAL},
        {mav::MavAutopilot::PX4, mav::MavType::QUADROTOR, 196608, "POSCTL", KESTRIX_FLIGHT_MODE_POSCTL},
        {mav::MavAutopilot::PX4, mav::MavType::QUADROTOR, 67371008, "MISSION", KESTRIX_FLIGHT_MODE_AUTO_MISSION},
        {mav::MavAutopilot::PX4, mav::MavType::QUADROTOR, 50593792, "HOLD", KESTRIX_FLIGHT_MODE_AUTO_LOITER},
        {mav::MavAutopilot::PX4, mav::MavType::QUADROTOR, 84148224, "RTL", KESTRIX_FLIGHT_MODE_AUTO_RTL},
        {mav::MavAutopilot::PX4, mav::MavType::QUADROTOR, 33816576, "TAKEOFF", KESTRIX_FLIGHT_MODE_AUTO_TAKEOFF},
        {mav::MavAutopilot::PX4, mav::MavType::QUADROTOR, 100925440, "LAND", KESTRIX_FLIGHT_MODE_AUTO_LAND},
        {mav::MavAutopilot::PX4, mav::MavType::QUADROTOR, 16973824, "ORBIT", KESTRIX_FLIGHT_MODE_ORBIT},
        {mav::MavAutopilot::PX4, mav::MavType::VTOL_TILTROTOR, 168034304, "VTOL_TAKEOFF",
         KESTRIX_FLIGHT_MODE_AUTO_VTOL_TAKEOFF},
        {mav::MavAutopilot::PX4, mav::MavType::QUADROTOR, 184811520, "AUTO", KESTRIX_FLIGHT_MODE_UNKNOWN},  // external mode
        {mav::MavAutopilot::PX4, mav::MavType::QUADROTOR, 42, "MODE 42", KESTRIX_FLIGHT_MODE_UNKNOWN},
        {mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::QUADROTOR, 4, "GUIDED", KESTRIX_FLIGHT_MODE_UNKNOWN},
        {mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::HEXAROTOR, 17, "BRAKE", KESTRIX_FLIGHT_MODE_AUTO_LOITER},
        {mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::QUADROTOR, 27, "AUTO_RTL", KESTRIX_FLIGHT_MODE_AUTO_RTL},
        {mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::FIXED_WING, 26, "AUTOLAND", KESTRIX_FLIGHT_MODE_AUTO_LAND},
        {mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::FIXED_WING, 5, "FBWA", KESTRIX_FLIGHT_MODE_STABILIZED},
        {mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::VTOL_TILTROTOR, 19, "QLOITER", KESTRIX_FLIGHT_MODE_AUTO_LOITER},
        {mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::GROUND_ROVER, 4, "HOLD", KESTRIX_FLIGHT_MODE_AUTO_LOITER},
        {mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::SURFACE_BOAT, 12, "SMART_RTL", KESTRIX_FLIGHT_MODE_AUTO_RTL},
        {mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::SUBMARINE, 16, "POSHOLD", KESTRIX_FLIGHT_MODE_POSCTL},
        {mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::SUBMARINE, 99, "MODE 99", KESTRIX_FLIGHT_MODE_UNKNOWN},
    };
    for (const Case& c : cases) {
        const auto table = ModeTable::of(c.autopilot, c.type);
        // Has to be an ASSERT: the next lines dereference the optional, so the test must stop here
        // when there is no table.
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(table->nameOf(c.customMode), c.name) << c.customMode;
        EXPECT_EQ(table->standardOf(c.customMode), c.standard) << c.name;
    }
    // An autopilot without a table yields an empty optional, not a table that names its modes
    // "MODE n".
    EXPECT_FALSE(ModeTable::of(mav::MavAutopilot::GENERIC, mav::MavType::QUADROTOR).has_value());
}

TEST(ModeTables, SelectableModesFollowTheAirframe) {
    // The temporary optional lives until the end of the full expression, long enough for
    // selectable() to copy the names out.
    const auto px4Quad = selectable(*ModeTable::of(mav::MavAutopilot::PX4, mav::MavType::QUADROTOR));
    const auto px4Vtol = selectable(*ModeTable::of(mav::MavAutopilot::PX4, mav::MavType::VTOL_TILTROTOR));
    EXPECT_TRUE(has(px4Quad, "HOLD") && has(px4Quad, "MISSION") && has(px4Quad, "RTL") && has(px4Quad, "PRECLAND"));
    // With the names joined by ||, a single one of them in the list fails the check.
    EXPECT_FALSE(has(px4Quad, "VTOL_TAKEOFF") || has(px4Quad, "TERMINATION") || has(px4Quad, "READY"));
    EXPECT_TRUE(has(px4Vtol, "VTOL_TAKEOFF"));

    const auto plane = selectable(*ModeTable::of(mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::FIXED_WING));
    // Same autopilot as the plane above; the type alone brings in the Q modes.
    const auto quadPlane = selectable(*ModeTable::of(mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::VTOL_TILTROTOR));
    EXPECT_TRUE(has(plane, "AUTOLAND") && has(plane, "LOITER"));
    EXPECT_FALSE(has(plane, "QLAND"));
    EXPECT_TRUE(has(quadPlane, "QLAND") && has(quadPlane, "QLOITER") && has(quadPlane, "QRTL"));

    const auto copter = selectable(*ModeTable::of(mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::QUADROTOR));
    EXPECT_TRUE(has(copter, "GUIDED") && has(copter, "BRAKE") && has(copter, "SMART_RTL"));
    // The table does know AUTO_RTL, as number 27 in the first test. A mode can therefore be named
    // when a vehicle reports it and still not be offered for selection.
    EXPECT_FALSE(has(copter, "AUTO_RTL"));
    // The count must agree with the entries actually visited, or a caller sizing a list by it
    // would end up with a wrong length.
    EXPECT_EQ(ModeTable::of(mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::QUADROTOR)->selectableCount(),
              copter.size());
}

TEST(ModeTables, EveryNameFitsTheRecordAndEveryNumberIsUnique) {
    // PX4 is represented by a VTOL because that airframe also offers VTOL_TAKEOFF, which the
    // quadrotor's list lacks.
    const std::pair<std::uint8_t, std::uint8_t> tables[] = {
        {mav::MavAutopilot::PX4, mav::MavType::VTOL_TILTROTOR},
        {mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::QUADROTOR},
        {mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::VTOL_TILTROTOR},
        {mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::GROUND_ROVER},
        {mav::MavAutopilot::ARDUPILOTMEGA, mav::MavType::SUBMARINE},
    };
    for (const auto& [autopilot, type] : tables) {
        // Fresh for each table, since numbers may repeat between tables, as 4 does for copter and
        // rover.
        std::set<std::uint32_t> numbers;
        ModeTable::of(autopilot, type)->forEachSelectable([&](const ModeEntry& entry) {
            // Strictly less, because a name of exactly that size would leave no room for its
            // terminating NUL.
            EXPECT_LT(std::strlen(entry.name), std::size_t{KESTRIX_MODE_NAME_SIZE});
            // insert() reports false in second when the number is already there, which exposes two
            // selectable modes sharing one number.
            EXPECT_TRUE(numbers.insert(entry.customMode).second) << entry.name;
            // Looks the name up again to get back to the number. This also catches two entries
            // with the same name and different numbers, since a lookup can return just one of
            // them.
            EXPECT_EQ(ModeTable::of(autopilot, type)->customModeNamed(entry.name), entry.customMode);
        });
    }
}

// GENERIC maps to a defined UNKNOWN value here, whereas ModeTable::of returns no table for it.
TEST(ModeTables, AutopilotTypes) {
    EXPECT_EQ(autopilotTypeOf(mav::MavAutopilot::ARDUPILOTMEGA), KESTRIX_AUTOPILOT_ARDUPILOT);
    EXPECT_EQ(autopilotTypeOf(mav::MavAutopilot::PX4), KESTRIX_AUTOPILOT_PX4);
    EXPECT_EQ(autopilotTypeOf(mav::MavAutopilot::GENERIC), KESTRIX_AUTOPILOT_UNKNOWN);
}

}  // namespace
}  // namespace vantrel::test
