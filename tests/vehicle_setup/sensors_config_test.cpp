/*
 * Checks how buildSensorsConfig turns a parameter set into sensor sections, calibration states and
 * editable fields. The autopilot kind picks the variant, and the parameters can decide it when the
 * kind is unknown. For ArduPilot they also tell the vehicle, while for PX4 the vehicle type is
 * passed in. A calibration state has three values: true, false, and nullopt when a parameter
 * needed for the answer is missing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "vehicle_setup/core/vehicle_config_state.h"
#include "vehicle_setup/sensors/sensors_config.h"

namespace kestrix {
namespace {

using S = SensorsSection;
using P = CalibrationPrerequisite;

// The set is marked complete, so a name left out stands for a parameter the vehicle lacks.
ParameterSet params(std::initializer_list<ParameterValues::Entry> entries) {
    return ParameterSet(ParameterValues(entries), {}, 0, 0, ParameterSyncStatus::complete);
}

Px4SensorsConfig px4(const ParameterSet& set, std::optional<int> mavType = 2) {
    const auto config = buildSensorsConfig(AutopilotKind::px4, set, mavType);
    EXPECT_TRUE(std::holds_alternative<Px4SensorsConfig>(config));
    return std::get<Px4SensorsConfig>(config);
}

ArduPilotSensorsConfig ardu(const ParameterSet& set) {
    const auto config = buildSensorsConfig(AutopilotKind::arduPilot, set, std::nullopt);
    EXPECT_TRUE(std::holds_alternative<ArduPilotSensorsConfig>(config));
    return std::get<ArduPilotSensorsConfig>(config);
}

// Returns a pointer into the list, or null if the section is absent. When the list belongs to a
// temporary config, the pointer is good only until the end of that full expression, so callers
// copy what they need there.
const SensorCalibration* calibration(const std::vector<SensorCalibration>& list, S section) {
    for (const auto& c : list)
        if (c.section == section) return &c;
    return nullptr;
}

TEST(SensorsConfig, UnsupportedWithoutAKindOrAVehicleType) {
    // The first set has a vehicle parameter but no known kind; the second has the kind but nothing
    // that tells the vehicle. Either gap gives the unsupported config, with empty lists.
    for (const auto& config : {buildSensorsConfig(AutopilotKind::unknown, params({{"FS_THR_ENABLE", 1}}), 2),
                               buildSensorsConfig(AutopilotKind::arduPilot, params({{"SYSID_THISMAV", 1}}), 2)}) {
        EXPECT_TRUE(std::holds_alternative<UnsupportedSensorsConfig>(config));
        EXPECT_TRUE(sensorsSections(config).empty());
        EXPECT_TRUE(sensorsFields(config).empty());
        EXPECT_TRUE(sensorsRebootParams(config).isEmpty());
    }
    // With the kind unknown, SYSID_THISMAV makes up for it and FS_THR_ENABLE tells the vehicle.
    EXPECT_TRUE(std::holds_alternative<ArduPilotSensorsConfig>(buildSensorsConfig(
        AutopilotKind::unknown, params({{"SYSID_THISMAV", 1}, {"FS_THR_ENABLE", 1}}), std::nullopt)));
}

TEST(SensorsConfig, ArduPilotVehicleByFirstParameterHeld) {
    // FS_THR_ENABLE can occur beside the other names, so the order of the checks decides:
    // FS_LEAK_ENABLE and MODE1 win over it.
    EXPECT_EQ(ardu(params({{"FS_THR_ENABLE", 1}, {"FS_LEAK_ENABLE", 1}})).vehicle, ArduPilotSensorsVehicle::sub);
    EXPECT_EQ(ardu(params({{"MODE1", 1}, {"FS_THR_ENABLE", 1}})).vehicle, ArduPilotSensorsVehicle::rover);
    EXPECT_EQ(ardu(params({{"THR_FAILSAFE", 1}})).vehicle, ArduPilotSensorsVehicle::plane);

    auto sections = [](const ArduPilotSensorsConfig& c) { return c.sections(); };
    // Of the four vehicles, only plane has no gyroscope section and only the FS_THR_ENABLE one has
    // compassMot.
    EXPECT_EQ(sections(ardu(params({{"THR_FAILSAFE", 1}}))),
              (std::vector{S::accelerometer, S::compass, S::levelHorizon, S::pressure, S::sensorSettings}));
    EXPECT_EQ(sections(ardu(params({{"FS_THR_ENABLE", 1}}))),
              (std::vector{S::accelerometer, S::compass, S::levelHorizon, S::gyroscope, S::pressure, S::compassMot,
                           S::sensorSettings}));
    EXPECT_EQ(sections(ardu(params({{"MODE1", 1}}))),
              (std::vector{S::accelerometer, S::compass, S::levelHorizon, S::gyroscope, S::pressure,
                           S::sensorSettings}));
    EXPECT_EQ(sections(ardu(params({{"FS_LEAK_ENABLE", 1}}))), sections(ardu(params({{"MODE1", 1}}))));
}

TEST(SensorsConfig, Px4CompassAndSections) {
    // SYS_HAS_MAG at 0 overrules the compass parameters: although CAL_MAG0_ID is 5, neither the
    // section nor its rotation appears. Left out, as in withMag, it counts as having a compass.
    const auto noMag = px4(params({{"SYS_HAS_MAG", 0}, {"CAL_MAG0_ID", 5}, {"CAL_MAG0_ROT", 2}}));
    EXPECT_EQ(noMag.sections(),
              (std::vector{S::gyroscope, S::accelerometer, S::levelHorizon, S::orientations}));
    EXPECT_TRUE(noMag.compassOrientations.empty());
    const auto withMag = px4(params({}));
    EXPECT_EQ(withMag.sections().front(), S::compass);
    EXPECT_EQ(withMag.rebootParams(), QSet<QString>{"SENS_BOARD_ROT"});
    EXPECT_EQ(withMag.boardRotation.choices.size(), 41u);
}

TEST(SensorsConfig, Px4Airspeed) {
    // The section shows for types 1 and 22 if nothing speaks against it: SYS_HAS_NUM_ASPD at 0,
    // FW_ARSP_MODE at 1 or CBRK_AIRSPD_CHK at 162128 each remove it. A missing parameter does not
    // rule it out; a missing vehicle type does.
    struct Case {
        std::optional<int> mavType;
        ParameterSet set;
        bool airspeed;
    };
    const Case cases[] = {
        {2, params({{"SYS_HAS_NUM_ASPD", 1}, {"FW_ARSP_MODE", 0}}), false},  // multicopter
        {std::nullopt, params({{"SYS_HAS_NUM_ASPD", 1}}), false},
        {1, params({{"SYS_HAS_NUM_ASPD", 0}, {"FW_ARSP_MODE", 0}}), false},
        {1, params({{"FW_ARSP_MODE", 0}, {"CBRK_AIRSPD_CHK", 162128}}), false},
        {1, params({{"FW_ARSP_MODE", 0}}), true},
        {1, params({}), true},
        {22, params({{"SYS_HAS_NUM_ASPD", 1}}), true},
        {1, params({{"FW_ARSP_MODE", 1}}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(calibration(px4(c.set, c.mavType).calibrations, S::airspeed) != nullptr, c.airspeed)
            << c.mavType.value_or(-1);
    }
}

TEST(SensorsConfig, Px4LevelHorizonNeedsGyroAndAccel) {
    auto level = [](const ParameterSet& set) { return *calibration(px4(set).calibrations, S::levelHorizon); };
    // An id of 0 means not calibrated, and a missing one means unknown. Level horizon needs both
    // sensors: ids 1 and 0 give false, 1 and 7 give true, 1 and nothing gives nullopt. The
    // prerequisite stays until both are calibrated.
    EXPECT_EQ(level(params({{"CAL_GYRO0_ID", 1}, {"CAL_ACC0_ID", 0}})),
              (SensorCalibration{S::levelHorizon, false, P::accelAndGyro}));
    EXPECT_EQ(level(params({{"CAL_GYRO0_ID", 1}, {"CAL_ACC0_ID", 7}})),
              (SensorCalibration{S::levelHorizon, true, P::none}));
    EXPECT_EQ(level(params({{"CAL_GYRO0_ID", 1}})), (SensorCalibration{S::levelHorizon, std::nullopt, P::accelAndGyro}));
    // NaN is not equal to 0, so it counts as an id.
    EXPECT_EQ(calibration(px4(params({{"CAL_GYRO0_ID", NAN}})).calibrations, S::gyroscope)->calibrated, true);
}

TEST(SensorsConfig, Px4CompassOrientationsSkipInternalAndStopAtAGap) {
    // Compass 0 is skipped for its rotation of -1, but the walk goes on to compass 1, which keeps
    // its own index though it is the only entry.
    const auto config = px4(params(
        {{"CAL_MAG0_ID", 123}, {"CAL_MAG0_ROT", -1}, {"CAL_MAG1_ID", 456}, {"CAL_MAG1_ROT", 2}}));
    ASSERT_EQ(config.compassOrientations.size(), 1u);
    EXPECT_EQ(config.compassOrientations[0].index, 1);
    EXPECT_EQ(config.compassOrientations[0].field.name, "CAL_MAG1_ROT");
    EXPECT_EQ(config.compassOrientations[0].field.choices.size(), 43u);
    EXPECT_EQ(config.compassOrientations[0].field.choices.front().second, "Internal");
    EXPECT_FALSE(config.compassOrientations[0].field.reboot);

    // Compass 1 is missing here, so the walk ends and compass 2 is not reached.
    const auto gap = px4(params({{"CAL_MAG0_ID", 1}, {"CAL_MAG0_ROT", 3}, {"CAL_MAG2_ID", 9}, {"CAL_MAG2_ROT", 4}}));
    ASSERT_EQ(gap.compassOrientations.size(), 1u);
    EXPECT_EQ(gap.compassOrientations[0].index, 0);
    EXPECT_EQ(gap.fields().size(), 2u);
}

TEST(SensorsConfig, ArduPilotAccelerometerAndCompassStates) {
    auto accel = [](ParameterSet set) { return calibration(ardu(set).calibrations, S::accelerometer)->calibrated; };
    // One offset other than 0 is enough for the accelerometer: 0, 0, 0.1 is calibrated, 0, 0, 0 is
    // not.
    EXPECT_EQ(accel(params({{"FS_THR_ENABLE", 1}, {"INS_ACCOFFS_X", 0}, {"INS_ACCOFFS_Y", 0}, {"INS_ACCOFFS_Z", 0.1}})),
              true);
    EXPECT_EQ(accel(params({{"FS_THR_ENABLE", 1}, {"INS_ACCOFFS_X", 0}, {"INS_ACCOFFS_Y", 0}, {"INS_ACCOFFS_Z", 0}})),
              false);
    // The Z offset is missing, so two offsets of 1 still give no answer. For the prerequisites
    // unknown is treated like not calibrated: compass and level horizon ask for the accelerometer
    // first.
    const auto partial = ardu(params({{"FS_THR_ENABLE", 1}, {"INS_ACCOFFS_X", 1}, {"INS_ACCOFFS_Y", 1}}));
    EXPECT_EQ(calibration(partial.calibrations, S::accelerometer)->calibrated, std::nullopt);
    EXPECT_EQ(calibration(partial.calibrations, S::compass)->prerequisite, P::accel);
    EXPECT_EQ(calibration(partial.calibrations, S::levelHorizon)->prerequisite, P::accel);
    EXPECT_EQ(calibration(partial.calibrations, S::gyroscope)->calibrated, std::nullopt);

    // A compass is stricter than the accelerometer: one axis at 0 (12, -3, 0) makes it
    // uncalibrated. The second compass has no offsets but is not in use, so it does not count; the
    // next set differs only in Z at 4 and gives true.
    const auto compasses = ardu(params({{"FS_THR_ENABLE", 1},
                                        {"COMPASS_DEV_ID", 97539},
                                        {"COMPASS_USE", 1},
                                        {"COMPASS_OFS_X", 12},
                                        {"COMPASS_OFS_Y", -3},
                                        {"COMPASS_OFS_Z", 0},
                                        {"COMPASS_DEV_ID2", 131874},
                                        {"COMPASS_USE2", 0}}));
    EXPECT_EQ(calibration(compasses.calibrations, S::compass)->calibrated, false);
    const auto ignored = ardu(params({{"FS_THR_ENABLE", 1},
                                      {"COMPASS_DEV_ID", 97539},
                                      {"COMPASS_USE", 1},
                                      {"COMPASS_OFS_X", 12},
                                      {"COMPASS_OFS_Y", -3},
                                      {"COMPASS_OFS_Z", 4},
                                      {"COMPASS_DEV_ID2", 131874},
                                      {"COMPASS_USE2", 0}}));
    EXPECT_EQ(calibration(ignored.calibrations, S::compass)->calibrated, true);
    // With no compass there is nothing left to calibrate, which counts as done.
    EXPECT_EQ(calibration(ardu(params({{"FS_THR_ENABLE", 1}})).calibrations, S::compass)->calibrated, true);
}

TEST(SensorsConfig, ArduPilotCompassEntries) {
    const auto config = ardu(params({{"FS_THR_ENABLE", 1},
                                     {"COMPASS_PRIMARY", 0},
                                     {"COMPASS_DEV_ID", 658953},
                                     {"COMPASS_USE", 1},
                                     {"COMPASS_EXTERNAL", 0},
                                     {"COMPASS_ORIENT", 0},
                                     {"COMPASS_DEV_ID2", 97539},
                                     {"COMPASS_USE2", 1},
                                     {"COMPASS_EXTERN2", 1},
                                     {"COMPASS_ORIENT2", 4},
                                     {"COMPASS_PRIO1_ID", 0},
                                     {"COMPASS_PRIO2_ID", 97539}}));
    ASSERT_EQ(config.compasses.size(), 2u);
    const auto& first = config.compasses[0];
    EXPECT_EQ(first.primary, true);
    EXPECT_EQ(first.external, false);
    EXPECT_FALSE(first.use);
    EXPECT_FALSE(first.priority);
    EXPECT_FALSE(first.orientation);  // internal compasses follow the board
    // 658953 is (10 << 16) | (14 << 8) | (1 << 3) | 1. The 14 does not show in the text: the same
    // id without it, in CompassDeviceIds, reads the same.
    EXPECT_EQ(first.description, "IST8310 (I2C1)");
    const auto& second = config.compasses[1];
    EXPECT_EQ(second.primary, false);
    ASSERT_TRUE(second.use);
    ASSERT_TRUE(second.priority);
    // Slots count from 1 while slotFields is indexed from 0, so slotFields[2] is slot 3. It is
    // offered although the set has no such parameter, hence its empty value.
    EXPECT_EQ(second.priority->slot, 2);
    EXPECT_EQ(second.priority->slotFields[2].name, "COMPASS_PRIO3_ID");
    EXPECT_FALSE(second.priority->slotFields[2].value);
    ASSERT_TRUE(second.orientation);
    EXPECT_EQ(second.orientation->choices.size(), 46u);
    EXPECT_EQ(second.description, "UAVCAN (UAVCAN0)");
    EXPECT_EQ(config.rebootParams(),
              (QSet<QString>{"COMPASS_PRIO1_ID", "COMPASS_PRIO2_ID", "COMPASS_PRIO3_ID"}));
    // The order is checked too: board, use, priority slots, orientation. AHRS_ORIENTATION is
    // listed although the set lacks it.
    QStringList names;
    for (const auto& field : config.fields()) names << field.name;
    EXPECT_EQ(names, (QStringList{"AHRS_ORIENTATION", "COMPASS_USE2", "COMPASS_PRIO1_ID", "COMPASS_PRIO2_ID",
                                  "COMPASS_PRIO3_ID", "COMPASS_ORIENT2"}));

    // An external compass that is out of use, with COMPASS_AUTO_ROT at 2. It gets no orientation
    // field in spite of COMPASS_ORIENT, and no priority in spite of its id in slot 1, but keeps
    // its use field.
    const auto autoRot = ardu(params({{"FS_THR_ENABLE", 1},
                                      {"COMPASS_AUTO_ROT", 2},
                                      {"COMPASS_DEV_ID", 97539},
                                      {"COMPASS_EXTERNAL", 1},
                                      {"COMPASS_ORIENT", 4},
                                      {"COMPASS_USE", 0},
                                      {"COMPASS_PRIO1_ID", 97539}}));
    ASSERT_EQ(autoRot.compasses.size(), 1u);
    EXPECT_FALSE(autoRot.compasses[0].orientation);
    EXPECT_FALSE(autoRot.compasses[0].primary);
    EXPECT_TRUE(autoRot.compasses[0].use);
    EXPECT_FALSE(autoRot.compasses[0].priority);  // not in use
    EXPECT_TRUE(autoRot.rebootParams().isEmpty());
}

TEST(SensorsConfig, CompassDeviceIds) {
    // The low three bits hold the bus kind, the bus number starts at bit 3 and the device type at
    // bit 16. Kinds 1 and 2 look the name up by type, with ? for an unknown one; kinds 3 and 6
    // show the bus name instead.
    EXPECT_EQ(describeCompassDeviceId((10 << 16) | (1 << 3) | 1), "IST8310 (I2C1)");
    EXPECT_EQ(describeCompassDeviceId((1 << 3) | 3), "UAVCAN (UAVCAN1)");
    EXPECT_EQ(describeCompassDeviceId((3 << 16) | 2), "? (SPI0)");
    EXPECT_EQ(describeCompassDeviceId((7 << 16) | (2 << 3) | 6), "SERIAL (SERIAL2)");
}

TEST(SensorsConfig, TheSetupStateUsesTheEditedParametersAndAddsItsRebootNames) {
    VehicleConfigState state;
    state.target = VehicleTarget{1, 1, AutopilotKind::px4, {}};
    state.params = params({{"SYS_HAS_MAG", 1}, {"SENS_BOARD_ROT", 0}});
    // The pending 0 must win over the stored 1: the first section is then the gyroscope, not the
    // compass.
    state.pending.set("SYS_HAS_MAG", 0);
    EXPECT_EQ(std::get<Px4SensorsConfig>(sensorsOf(state)).sections().front(), S::gyroscope);
    EXPECT_TRUE(state.rebootParams().contains("SENS_BOARD_ROT"));
}

}  // namespace
}  // namespace kestrix
