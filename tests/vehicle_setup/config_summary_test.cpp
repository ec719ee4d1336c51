/*
 * Checks how a vehicle's parameters become the summary cards of the setup page.
 * buildVehicleConfigSummary takes a parameter set, a target with the autopilot kind and, where
 * given, an identity with the vehicle type, and returns sections made of rows and an indicator
 * dot. The tests look up a card or a row and compare the text a pilot would read, so the choice of
 * value and its formatting are covered together. PX4 and ArduPilot have separate rules, and an
 * unknown autopilot is sorted into one of them by its parameters. The difference between a dash, a
 * setup request and an absent row matters throughout.
 */
#include <gtest/gtest.h>

#include "parameters/parameter_set.h"
#include "parameters/vehicle_target.h"
#include "vehicle_setup/summary/config_summary.h"
#include "vehicle_setup/summary/summary_text.h"

namespace kestrix {
namespace {

// A complete set without declared types; the two counts stay 0 whatever the number of values.
ParameterSet paramsOf(std::initializer_list<ParameterValues::Entry> values) {
    return ParameterSet(ParameterValues(values), {}, 0, 0, ParameterSyncStatus::complete);
}

// The 7 is the system id that the airframe card shows when the parameters do not give one.
VehicleTarget target(AutopilotKind kind, QList<FlightModeChoice> modes = {}) { return {1, 7, kind, modes}; }

VehicleIdentity identityOf(int vehicleType) {
    VehicleIdentity identity;
    identity.vehicleType = vehicleType;
    return identity;
}

// Returns a reference into the summary, so a card taken from a temporary may only be used within
// the same expression. A missing card throws, which ends the test with a clear message.
const SummarySection& card(const VehicleConfigSummary& summary, SummaryComponent component) {
    for (const auto& section : summary.sections)
        if (section.component == component) return section;
    throw std::runtime_error("no such card");
}

// The value text of the first row of `field` (with `index`) on the card, or "<none>".
QString text(const VehicleConfigSummary& summary, SummaryComponent component, SummaryField field, int index = 0) {
    for (const auto& row : card(summary, component).rows)
        if (row.field == field && row.index == index) return valueText(row.value);
    return "<none>";
}

TEST(ConfigSummary, EmptySetOfUnknownKindTakesPx4RulesWithDashesAndNoDots) {
    const auto summary = buildVehicleConfigSummary(paramsOf({}), target(AutopilotKind::unknown));
    // Asserted, not expected, because the next check indexes into the sections.
    ASSERT_EQ(summary.sections.size(), 7);
    EXPECT_EQ(summary.sections[2], (SummarySection{SummaryComponent::joystick, SetupIndicator::none,
                                                   {{SummaryField::joystickStatus,
                                                     SummaryState{SummaryStateKind::noJoystick}}}}));
    // With no parameters at all the id still comes from the target, while values that need a
    // parameter become dashes.
    EXPECT_EQ(text(summary, SummaryComponent::airframe, SummaryField::systemId), "7");
    EXPECT_EQ(text(summary, SummaryComponent::airframe, SummaryField::airframeType), "—");
    EXPECT_EQ(text(summary, SummaryComponent::airframe, SummaryField::vehicle), "—");
    EXPECT_EQ(text(summary, SummaryComponent::flightModes, SummaryField::flightMode, 3), "—");
    EXPECT_EQ(text(summary, SummaryComponent::safety, SummaryField::rtlClimbTo), "—");
    // Unknown is not the same as missing setup: without parameters no card may ask the pilot to do
    // something.
    for (const auto& section : summary.sections) EXPECT_EQ(section.indicator, SetupIndicator::none);
    EXPECT_EQ(text(summary, SummaryComponent::joystick, SummaryField::joystickStatus), "No joystick detected");
}

TEST(ConfigSummary, UnknownKindWithSysidThismavTakesArduPilotRules) {
    // The presence of this one parameter is enough to pick the ArduPilot rules. Its value 3 also
    // replaces the 7 of the target.
    const auto summary = buildVehicleConfigSummary(paramsOf({{"SYSID_THISMAV", 3}}), target(AutopilotKind::unknown));
    EXPECT_EQ(text(summary, SummaryComponent::airframe, SummaryField::systemId), "3");
    EXPECT_EQ(text(summary, SummaryComponent::airframe, SummaryField::gitHash), "—");
}

TEST(ConfigSummary, Px4Airframe) {
    struct Case {
        // Only a view of the entries. The entries live as long as the array of cases below, so a
        // Case must not be kept beyond it.
        std::initializer_list<ParameterValues::Entry> params;
        int vehicleType;
        QString type, vehicle;
        SetupIndicator dot;
    };
    // 4001 is a known airframe and gives both names; 0 means none was chosen. 4500 gets no name,
    // so the vehicle shows the number and the type falls back step by step: to CA_AIRFRAME if it
    // is set, then to the vehicle type, where 2 is a quadrotor, and at last to the bare number, as
    // for 7. An airframe without a name still counts as set up.
    const Case cases[] = {
        {{{"SYS_AUTOSTART", 4001}}, 2, "Quadrotor x", "Generic Quadcopter", SetupIndicator::complete},
        {{{"SYS_AUTOSTART", 0}}, 2, "Setup required", "Setup required", SetupIndicator::required},
        {{{"SYS_AUTOSTART", 4500}, {"CA_AIRFRAME", 0}}, 2, "Multirotor", "Airframe 4500", SetupIndicator::complete},
        {{{"SYS_AUTOSTART", 4500}}, 2, "Quadrotor", "Airframe 4500", SetupIndicator::complete},
        {{{"SYS_AUTOSTART", 4500}}, 7, "MAV_TYPE 7", "Airframe 4500", SetupIndicator::complete},
    };
    for (const auto& c : cases) {
        const auto summary =
            buildVehicleConfigSummary(paramsOf(c.params), target(AutopilotKind::px4), identityOf(c.vehicleType));
        // The vehicle name is printed on failure to tell which case of the loop it was.
        EXPECT_EQ(text(summary, SummaryComponent::airframe, SummaryField::airframeType), c.type) << c.vehicle.toStdString();
        EXPECT_EQ(text(summary, SummaryComponent::airframe, SummaryField::vehicle), c.vehicle);
        EXPECT_EQ(card(summary, SummaryComponent::airframe).indicator, c.dot);
    }
}

TEST(ConfigSummary, Px4RowsAndDots) {
    // One large set serves many rows. Values are picked at the edges: -1 and 0 where they have a
    // meaning of their own, a mode number without a name, and a gap in the compass ids.
    const auto summary = buildVehicleConfigSummary(
        paramsOf({{"COM_FLTMODE1", -1}, {"COM_FLTMODE2", 9}, {"COM_FLTMODE3", 2}, {"RC_MAP_FLTMODE", 0},
                  {"COM_RC_IN_MODE", 0}, {"RC_MAP_ROLL", 1}, {"RC_MAP_PITCH", 2}, {"RC_MAP_YAW", 0},
                  {"RC_MAP_THROTTLE", 3}, {"RC_MAP_AUX1", 0}, {"RTL_LAND_DELAY", -1}, {"COM_LOW_BAT_ACT", 3},
                  {"CAL_MAG0_ID", 5}, {"CAL_MAG1_ID", 0}, {"CAL_MAG2_ID", 9}, {"BAT1_V_CHARGED", 4.2},
                  {"BAT1_N_CELLS", 4}, {"COM_RC_LOSS_T", 3}, {"RTL_RETURN_ALT", 30}}),
        target(AutopilotKind::px4));
    // Channel 0 means not mapped. For the mode switch that asks for setup, while an unmapped aux
    // channel further down is merely disabled.
    EXPECT_EQ(text(summary, SummaryComponent::flightModes, SummaryField::modeSwitch), "Setup required");
    EXPECT_EQ(text(summary, SummaryComponent::flightModes, SummaryField::flightMode, 1), "Unassigned");
    // A mode number without a name is shown as a number, so the pilot still sees what is set.
    EXPECT_EQ(text(summary, SummaryComponent::flightModes, SummaryField::flightMode, 2), "Mode 9");
    EXPECT_EQ(text(summary, SummaryComponent::flightModes, SummaryField::flightMode, 3), "Position");
    // Yaw is mapped to 0 while the other three sticks have channels; one unmapped stick is enough
    // to require setup.
    EXPECT_EQ(card(summary, SummaryComponent::radio).indicator, SetupIndicator::required);
    EXPECT_EQ(text(summary, SummaryComponent::radio, SummaryField::roll), "Channel 1");
    EXPECT_EQ(text(summary, SummaryComponent::radio, SummaryField::aux, 1), "Disabled");
    EXPECT_EQ(text(summary, SummaryComponent::safety, SummaryField::rtlThen), "Loiter and do not land");
    // One parameter fills two rows: action 3 returns at the critical level and lands at the
    // emergency level.
    EXPECT_EQ(text(summary, SummaryComponent::safety, SummaryField::criticalLevel), "Return");
    EXPECT_EQ(text(summary, SummaryComponent::safety, SummaryField::emergencyLevel), "Land");
    EXPECT_EQ(text(summary, SummaryComponent::safety, SummaryField::rcLossTimeout), "3.0 s");
    EXPECT_EQ(text(summary, SummaryComponent::safety, SummaryField::rtlClimbTo), "30.0 m");
    // An id of 0 means no compass, and PX4 rules then leave the row out. The next one keeps its
    // number 2 and does not move up.
    EXPECT_EQ(text(summary, SummaryComponent::sensors, SummaryField::compass, 1), "<none>");
    EXPECT_EQ(text(summary, SummaryComponent::sensors, SummaryField::compass, 2), "Ready");
    EXPECT_EQ(text(summary, SummaryComponent::power, SummaryField::batteryFull), "4.20 V");
    EXPECT_EQ(text(summary, SummaryComponent::power, SummaryField::cellCount), "4");
    EXPECT_EQ(card(summary, SummaryComponent::power).indicator, SetupIndicator::complete);

    // The same unmapped yaw as above, but with COM_RC_IN_MODE at 1 the radio card no longer asks
    // for setup.
    const auto rcOff = buildVehicleConfigSummary(paramsOf({{"COM_RC_IN_MODE", 1}, {"RC_MAP_YAW", 0}}),
                                                 target(AutopilotKind::px4));
    EXPECT_EQ(card(rcOff, SummaryComponent::radio).indicator, SetupIndicator::none);
    // Together with the -1 above this covers the three meanings of the delay: negative stays in
    // the air, zero lands at once, and a positive value waits first. 0.0 is written as a double
    // because both pairs need the same type.
    for (const auto& [delay, expected] : {std::pair{0.0, "Land immediately"},
                                          std::pair{5.0, "Loiter and land after specified time"}})
        EXPECT_EQ(text(buildVehicleConfigSummary(paramsOf({{"RTL_LAND_DELAY", delay}}), target(AutopilotKind::px4)),
                       SummaryComponent::safety, SummaryField::rtlThen),
                  expected);
}

TEST(ConfigSummary, ArduPilotSafetyRows) {
    struct Case {
        std::initializer_list<ParameterValues::Entry> params;
        // 1 is a fixed wing and 2 a quadrotor. The type matters because the same failsafe number
        // can mean different actions on them.
        int vehicleType;
        SummaryField field;
        QString expected;
    };
    // RTL_ALT is in centimetres, so 1500 reads 15.0 m, and RTL_ALT_M, already in metres, wins when
    // both exist. Low battery action 2 lands a plane but sends a copter home. ARMING_SKIPCHK lists
    // checks to leave out: 0 skips none, -1 skips all, 4 skips some, and it decides even if
    // ARMING_CHECK is also present. Alone, ARMING_CHECK reads the other way round: 1 stands for
    // all checks and 3 for a selection. The last case has no parameters and gives a dash.
    const Case cases[] = {
        {{{"RTL_ALT", 1500}}, 2, SummaryField::rtlAltitude, "15.0 m"},
        {{{"RTL_ALT", 1500}, {"RTL_ALT_M", 20}}, 2, SummaryField::rtlAltitude, "20.0 m"},
        {{{"BATT_FS_LOW_ACT", 2}}, 1, SummaryField::lowBatteryFailsafe, "Land"},
        {{{"BATT_FS_LOW_ACT", 2}}, 2, SummaryField::lowBatteryFailsafe, "RTL"},
        {{{"THR_FAILSAFE", 2}}, 1, SummaryField::throttleFailsafe, "Enabled, no failsafe"},
        {{{"FS_GCS_ENABL", 1}}, 1, SummaryField::gcsFailsafe, "Heartbeat"},
        {{{"ARMING_SKIPCHK", 0}, {"ARMING_CHECK", 0}}, 2, SummaryField::armingChecks, "Enabled"},
        {{{"ARMING_SKIPCHK", -1}}, 2, SummaryField::armingChecks, "Disabled"},
        {{{"ARMING_SKIPCHK", 4}}, 2, SummaryField::armingChecks, "Some disabled"},
        {{{"ARMING_CHECK", 1}}, 2, SummaryField::armingChecks, "Enabled"},
        {{{"ARMING_CHECK", 3}}, 2, SummaryField::armingChecks, "Some disabled"},
        {{{"FENCE_ENABLE", 0}}, 2, SummaryField::geoFence, "Disabled"},
        {{{"BATT_LOW_VOLT", 10.5}}, 2, SummaryField::lowVoltage, "10.50 V"},
        {{}, 2, SummaryField::rtlAltitude, "—"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(buildVehicleConfigSummary(paramsOf(c.params), target(AutopilotKind::arduPilot),
                                                 identityOf(c.vehicleType)),
                       SummaryComponent::safety, c.field),
                  c.expected)
            << c.expected.toStdString();
}

TEST(ConfigSummary, ArduPilotAirframePowerRadioSensors) {
    // The target names only modes 0 and 5, which the flight mode rows below rely on.
    const auto ap = target(AutopilotKind::arduPilot, {{"Stabilize", 0}, {"Loiter", 5}});
    // A fixed wing takes its frame from the parameters with the Q_ prefix, and the vehicle row
    // still says what the identity says.
    const auto quadplane =
        buildVehicleConfigSummary(paramsOf({{"Q_FRAME_CLASS", 1}, {"Q_FRAME_TYPE", 1}}), ap, identityOf(1));
    EXPECT_EQ(text(quadplane, SummaryComponent::airframe, SummaryField::frameClass), "Quad");
    EXPECT_EQ(text(quadplane, SummaryComponent::airframe, SummaryField::frameType), "X");
    EXPECT_EQ(text(quadplane, SummaryComponent::airframe, SummaryField::vehicle), "Fixed wing");
    EXPECT_EQ(card(quadplane, SummaryComponent::airframe).indicator, SetupIndicator::complete);

    // Class 0 asks for setup on its own; the type row keeps its name, and the card takes the dot
    // of the missing class.
    const auto frame0 = buildVehicleConfigSummary(paramsOf({{"FRAME_CLASS", 0}, {"FRAME_TYPE", 1}}), ap);
    EXPECT_EQ(text(frame0, SummaryComponent::airframe, SummaryField::frameClass), "Setup required");
    EXPECT_EQ(text(frame0, SummaryComponent::airframe, SummaryField::frameType), "X");
    EXPECT_EQ(card(frame0, SummaryComponent::airframe).indicator, SetupIndicator::required);
    // With no frame parameters nothing is known, so there is no dot, unlike for a class that is
    // known to be 0.
    EXPECT_EQ(card(buildVehicleConfigSummary(paramsOf({}), ap), SummaryComponent::airframe).indicator,
              SetupIndicator::none);

    // Monitor 0 means no monitor is set up. 2 has no name here and appears as a number, yet it
    // counts as complete because something was chosen. The tuples hold the literals as plain
    // character pointers, so the three have one type despite their different lengths.
    for (const auto& [monitor, expected, dot] :
         {std::tuple{0, "Setup required", SetupIndicator::required},
          std::tuple{4, "Analog Voltage and Current", SetupIndicator::complete},
          std::tuple{2, "2", SetupIndicator::complete}}) {
        const auto s = buildVehicleConfigSummary(paramsOf({{"BATT_MONITOR", monitor}}), ap);
        EXPECT_EQ(text(s, SummaryComponent::power, SummaryField::batteryMonitor), expected);
        EXPECT_EQ(card(s, SummaryComponent::power).indicator, dot);
    }

    // These vehicles name their mode parameters MODE_CH and MODE1 instead. Mode 5 is in the
    // target's list and gets its name; 11 is not and stays a number.
    const auto rover = buildVehicleConfigSummary(paramsOf({{"MODE_CH", 8}, {"MODE1", 5}, {"MODE2", 11}}), ap);
    EXPECT_EQ(text(rover, SummaryComponent::flightModes, SummaryField::modeSwitch), "Channel 8");
    EXPECT_EQ(text(rover, SummaryComponent::flightModes, SummaryField::flightMode, 1), "Loiter");
    EXPECT_EQ(text(rover, SummaryComponent::flightModes, SummaryField::flightMode, 2), "11");

    // The sticks are all mapped, but the throttle's channel 3 still has 1100 and 1900, ArduPilot's
    // default limits, which counts as not calibrated. The set below differs only in these limits,
    // 1012 and 1985, and is complete.
    const auto uncalibrated = paramsOf({{"RCMAP_ROLL", 1}, {"RCMAP_PITCH", 2}, {"RCMAP_YAW", 4}, {"RCMAP_THROTTLE", 3},
                                        {"RC3_MIN", 1100}, {"RC3_MAX", 1900}});
    EXPECT_EQ(card(buildVehicleConfigSummary(uncalibrated, ap), SummaryComponent::radio).indicator,
              SetupIndicator::required);
    const auto calibrated = paramsOf({{"RCMAP_ROLL", 1}, {"RCMAP_PITCH", 2}, {"RCMAP_YAW", 4}, {"RCMAP_THROTTLE", 3},
                                      {"RC3_MIN", 1012}, {"RC3_MAX", 1985}});
    EXPECT_EQ(card(buildVehicleConfigSummary(calibrated, ap), SummaryComponent::radio).indicator,
              SetupIndicator::complete);
    // The yaw mapping is absent, not 0, so the card cannot judge and shows no dot.
    EXPECT_EQ(card(buildVehicleConfigSummary(paramsOf({{"RCMAP_ROLL", 1}, {"RCMAP_PITCH", 2}, {"RCMAP_THROTTLE", 3}}),
                                             ap),
                   SummaryComponent::radio)
                  .indicator,
              SetupIndicator::none);

    // COMPASS_DEV_ID is compass 0 and COMPASS_DEV_ID2 is compass 1. Here an id of 0 keeps its row
    // and asks for setup, unlike under PX4 rules.
    const auto compasses =
        buildVehicleConfigSummary(paramsOf({{"COMPASS_DEV_ID", 0}, {"COMPASS_DEV_ID2", 77}, {"INS_GYR_ID", 3}}), ap);
    EXPECT_EQ(text(compasses, SummaryComponent::sensors, SummaryField::compass, 0), "Setup required");
    // A device id alone does not make a compass ready: 77 still asks for setup, while the gyro
    // below is ready with nothing but its id.
    EXPECT_EQ(text(compasses, SummaryComponent::sensors, SummaryField::compass, 1), "Setup required");
    EXPECT_EQ(text(compasses, SummaryComponent::sensors, SummaryField::gyro), "Ready");
    // No accelerometer parameter is in the set, so its row is there with a dash. In the empty set
    // further down the gyro row is missing altogether.
    EXPECT_EQ(text(compasses, SummaryComponent::sensors, SummaryField::accelerometer), "—");
    EXPECT_EQ(card(compasses, SummaryComponent::sensors).indicator, SetupIndicator::required);
    EXPECT_EQ(text(buildVehicleConfigSummary(paramsOf({}), ap), SummaryComponent::sensors, SummaryField::gyro),
              "<none>");
}

TEST(SummaryText, LabelsAndValues) {
    // The index is printed as given, so compasses count from 0. Aux has no space before its
    // number, unlike the other two.
    EXPECT_EQ(rowLabel({SummaryField::aux, SummaryUnknown{}, 1}), "Aux1");
    EXPECT_EQ(rowLabel({SummaryField::flightMode, SummaryUnknown{}, 2}), "Flight Mode 2");
    EXPECT_EQ(rowLabel({SummaryField::compass, SummaryUnknown{}, 0}), "Compass 0");
    // The last member is the number of decimals, and zeros are filled in: 12.6 with two becomes
    // 12.60.
    EXPECT_EQ(valueText(SummaryNumber{12.6, SummaryUnit::volt, 2}), "12.60 V");
    EXPECT_EQ(valueText(SummaryNumber{3, SummaryUnit::second, 1}), "3.0 s");
    // Without a unit there must be no space left behind the number.
    EXPECT_EQ(valueText(SummaryNumber{4, SummaryUnit::none, 0}), "4");
    EXPECT_EQ(valueText(SummaryNumber{5000, SummaryUnit::milliampHour, 0}), "5000 mAh");
    // Blank is deliberately empty and differs from an unknown value, which shows a dash.
    EXPECT_EQ(valueText(SummaryState{SummaryStateKind::blank}), "");
    EXPECT_EQ(valueText(SummaryChannel{5}), "Channel 5");
}

}  // namespace
}  // namespace kestrix
