/*
 * Works out from a vehicle's parameters which sensor calibrations, orientations and compass
 * settings can be offered, and in what state they are. buildSensorsConfig() picks the autopilot
 * and hands the parameters to px4Config() or arduConfig(), which fill one alternative of
 * SensorsConfig with calibration entries and editable fields. A calibration state the parameters
 * cannot tell stays an empty optional, kept apart from false. The visiting functions near the end
 * read sections, fields and restart-needing parameter names from whichever alternative was built.
 * Apart from constant tables no state is kept, so changed parameters need a fresh build.
 */
#include "vehicle_setup/sensors/sensors_config.h"

namespace kestrix {

namespace {

using Choices = std::vector<std::pair<long long, QString>>;

// The numbers are the parameter's values, so a row may be reworded but not renumbered. The table
// is built on the first call.
const Choices& px4Rotations() {
    static const Choices table = {
        {0, "No rotation"},
        {1, "Yaw 45°"},
        {2, "Yaw 90°"},
        {3, "Yaw 135°"},
        {4, "Yaw 180°"},
        {5, "Yaw 225°"},
        {6, "Yaw 270°"},
        {7, "Yaw 315°"},
        {8, "Roll 180°"},
        {9, "Roll 180°, Yaw 45°"},
        {10, "Roll 180°, Yaw 90°"},
        {11, "Roll 180°, Yaw 135°"},
        {12, "Pitch 180°"},
        {13, "Roll 180°, Yaw 225°"},
        {14, "Roll 180°, Yaw 270°"},
        {15, "Roll 180°, Yaw 315°"},
        {16, "Roll 90°"},
        {17, "Roll 90°, Yaw 45°"},
        {18, "Roll 90°, Yaw 90°"},
        {19, "Roll 90°, Yaw 135°"},
        {20, "Roll 270°"},
        {21, "Roll 270°, Yaw 45°"},
        {22, "Roll 270°, Yaw 90°"},
        {23, "Roll 270°, Yaw 135°"},
        {24, "Pitch 90°"},
        {25, "Pitch 270°"},
        {26, "Pitch 180°, Yaw 90°"},
        {27, "Pitch 180°, Yaw 270°"},
        {28, "Roll 90°, Pitch 90°"},
        {29, "Roll 180°, Pitch 90°"},
        {30, "Roll 270°, Pitch 90°"},
        {31, "Roll 90°, Pitch 180°"},
        {32, "Roll 270°, Pitch 180°"},
        {33, "Roll 90°, Pitch 270°"},
        {34, "Roll 180°, Pitch 270°"},
        {35, "Roll 270°, Pitch 270°"},
        {36, "Roll 90°, Pitch 180°, Yaw 90°"},
        {37, "Roll 90°, Yaw 270°"},
        {38, "Roll 90°, Pitch 68°, Yaw 293°"},
        {39, "Pitch 315°"},
        {40, "Roll 90°, Pitch 315°"},
    };
    return table;
}

// The 41 board rotations with one more row in front and one at the end, 43 in all. Copying from
// px4Rotations() keeps both lists in step.
const Choices& px4CompassRotations() {
    static const Choices table = [] {
        Choices rows = {{-1, "Internal"}};
        rows.insert(rows.end(), px4Rotations().begin(), px4Rotations().end());
        rows.push_back({100, "Custom Euler Angle"});
        return rows;
    }();
    return table;
}

// The values are not row positions: 41 is left out, so the row at index 41 holds 42. Look rows up
// by value, not by index.
const Choices& arduRotations() {
    static const Choices table = {
        {0, "None"},
        {1, "Yaw45"},
        {2, "Yaw90"},
        {3, "Yaw135"},
        {4, "Yaw180"},
        {5, "Yaw225"},
        {6, "Yaw270"},
        {7, "Yaw315"},
        {8, "Roll180"},
        {9, "Yaw45Roll180"},
        {10, "Yaw90Roll180"},
        {11, "Yaw135Roll180"},
        {12, "Pitch180"},
        {13, "Yaw225Roll180"},
        {14, "Yaw270Roll180"},
        {15, "Yaw315Roll180"},
        {16, "Roll90"},
        {17, "Yaw45Roll90"},
        {18, "Yaw90Roll90"},
        {19, "Yaw135Roll90"},
        {20, "Roll270"},
        {21, "Yaw45Roll270"},
        {22, "Yaw90Roll270"},
        {23, "Yaw135Roll270"},
        {24, "Pitch90"},
        {25, "Pitch270"},
        {26, "Yaw90Pitch180"},
        {27, "Yaw270Pitch180"},
        {28, "Pitch90Roll90"},
        {29, "Pitch90Roll180"},
        {30, "Pitch90Roll270"},
        {31, "Pitch180Roll90"},
        {32, "Pitch180Roll270"},
        {33, "Pitch270Roll90"},
        {34, "Pitch270Roll180"},
        {35, "Pitch270Roll270"},
        {36, "Yaw90Pitch180Roll90"},
        {37, "Yaw270Roll90"},
        {38, "Yaw293Pitch68Roll180"},
        {39, "Pitch315"},
        {40, "Pitch315Roll90"},
        {42, "Roll45"},
        {43, "Roll315"},
        {100, "Custom 4.1 and older"},
        {101, "Custom 1"},
        {102, "Custom 2"},
    };
    return table;
}

// Indexed by the lowest three bits of a device id, so it needs eight entries, or
// describeCompassDeviceId() could read past the end.
const char* const kBusTypes[] = {"UNKNOWN", "I2C", "SPI", "UAVCAN", "SITL", "MSP", "SERIAL", "WSPI"};

QString deviceTypeLabel(std::int64_t type) {
    static const QHash<std::int64_t, QString> table = {
        {1, "HMC5883_OLD"}, {2, "LSM303D"},  {4, "AK8963"},    {5, "BMM150"},   {6, "LSM9DS1"},
        {7, "HMC5883"},     {8, "LIS3MDL"},  {9, "AK09916"},   {10, "IST8310"}, {11, "ICM20948"},
        {12, "MMC3416"},    {13, "QMC5883L"}, {14, "MAG3110"}, {15, "SITL"},    {16, "IST8308"},
        {17, "RM3100"},     {18, "RM3100_2"}, {19, "MMC5983"}, {20, "AK09918"}, {21, "AK09915"},
        {22, "QMC5883P"},   {23, "BMM350"},  {24, "IIS2MDC"},
    };
    return table.value(type, QStringLiteral("?"));
}

// None when absent; a NaN counts as non-zero.
std::optional<bool> nonZero(const ParameterSet& params, const QString& name) {
    const auto value = params[name];
    if (!value) return std::nullopt;
    return !(*value == 0);
}

EditableField choiceField(const ParameterSet& params, const QString& name, const Choices& choices, bool reboot) {
    EditableField field;
    field.name = name;
    // A parameter missing from the set leaves the value empty, but the field is still made;
    // callers that want none must check has() first.
    field.value = params[name];
    field.kind = FieldKind::choice;
    field.choices = choices;
    field.reboot = reboot;
    return field;
}

EditableField plainField(const ParameterSet& params, const QString& name, FieldKind kind, bool reboot) {
    EditableField field;
    field.name = name;
    field.value = params[name];
    field.kind = kind;
    field.reboot = reboot;
    return field;
}

// ---- PX4 ------------------------------------------------------------------------------------

bool px4HasAirspeed(const ParameterSet& params, std::optional<int> mavType) {
    if (!mavType) return false;
    const int type = *mavType;
    if (!(type == 1 || type == 7 || (type >= 19 && type <= 25))) return false;
    // Where SYS_HAS_NUM_ASPD exists it decides alone, and the two parameters below are not looked
    // at.
    if (params.has("SYS_HAS_NUM_ASPD")) return params.integer("SYS_HAS_NUM_ASPD").value_or(0) != 0;
    // A missing FW_ARSP_MODE counts as 0, and a missing CBRK_AIRSPD_CHK compares unequal to any
    // number, so neither absence rules airspeed out.
    return params.integer("FW_ARSP_MODE").value_or(0) == 0 && params.integer("CBRK_AIRSPD_CHK") != 162128;
}

Px4SensorsConfig px4Config(const ParameterSet& params, std::optional<int> mavType) {
    Px4SensorsConfig config;
    // An empty optional differs from 0, so a vehicle without SYS_HAS_MAG counts as having a
    // compass; only an explicit 0 hides it.
    const bool hasMag = params.integer("SYS_HAS_MAG") != 0;
    const auto gyro = nonZero(params, "CAL_GYRO0_ID");
    const auto accel = nonZero(params, "CAL_ACC0_ID");
    using S = SensorsSection;
    using P = CalibrationPrerequisite;
    if (hasMag) config.calibrations.push_back({S::compass, nonZero(params, "CAL_MAG0_ID"), P::none});
    config.calibrations.push_back({S::gyroscope, gyro, P::none});
    config.calibrations.push_back({S::accelerometer, accel, P::none});
    std::optional<bool> level;
    // Known only when both inputs are: true with an empty one leaves it empty, true with false
    // gives false.
    if (gyro && accel) level = *gyro && *accel;
    // An empty `level` does not equal true, so an unknown state asks for accelerometer and
    // gyroscope first, just as false does.
    config.calibrations.push_back({S::levelHorizon, level, level == true ? P::none : P::accelAndGyro});
    if (px4HasAirspeed(params, mavType))
        config.calibrations.push_back({S::airspeed, nonZero(params, "SENS_DPRES_OFF"), P::none});

    config.boardRotation = choiceField(params, "SENS_BOARD_ROT", px4Rotations(), true);
    if (hasMag) {
        // Walks CAL_MAG0_ID, CAL_MAG1_ID and on until the first missing id, so a gap in the
        // numbering ends the list, while a present id of 0 is only skipped. With compass 0 at
        // rotation -1, compass 1 at rotation 6 and an id of 0 for compass 2, only compass 1 is
        // listed.
        for (int n = 0;; ++n) {
            const QString id = QStringLiteral("CAL_MAG%1_ID").arg(n);
            if (!params.has(id)) break;
            const QString rot = QStringLiteral("CAL_MAG%1_ROT").arg(n);
            const auto idValue = params.integer(id);
            const auto rotValue = params.integer(rot);
            // Internal compasses (rotation -1) follow the board and are not listed.
            if (!idValue || *idValue <= 0 || !rotValue || *rotValue < 0) continue;
            config.compassOrientations.push_back({n, choiceField(params, rot, px4CompassRotations(), false)});
        }
    }
    return config;
}

// ---- ArduPilot ------------------------------------------------------------------------------

std::optional<ArduPilotSensorsVehicle> arduVehicle(const ParameterSet& params) {
    if (params.has("FS_LEAK_ENABLE")) return ArduPilotSensorsVehicle::sub;
    if (params.has("MODE1")) return ArduPilotSensorsVehicle::rover;
    if (params.has("THR_FAILSAFE")) return ArduPilotSensorsVehicle::plane;
    if (params.has("FS_THR_ENABLE")) return ArduPilotSensorsVehicle::copter;
    return std::nullopt;
}

// COMPASS_USE for compass 1, COMPASS_USE2 and COMPASS_USE3 for the others.
QString compassParam(const char* base, int n) {
    return n == 1 ? QString::fromLatin1(base) : QString::fromLatin1(base) + QString::number(n);
}

// The name shortens after the first compass, from COMPASS_EXTERNAL to COMPASS_EXTERN2, so
// compassParam() cannot build it.
QString externalParam(int n) {
    return n == 1 ? QStringLiteral("COMPASS_EXTERNAL") : QStringLiteral("COMPASS_EXTERN%1").arg(n);
}

QString offsetParam(int n, char axis) {
    return n == 1 ? QStringLiteral("COMPASS_OFS_%1").arg(QLatin1Char(axis))
                  : QStringLiteral("COMPASS_OFS%1_%2").arg(n).arg(QLatin1Char(axis));
}

// One non-zero offset is enough, so 0, 0.3 and 0 count as calibrated. All three must be present
// though: a missing one makes the answer unknown, even after a non-zero one.
std::optional<bool> arduAccelCalibrated(const ParameterSet& params) {
    bool any = false;
    for (const char* name : {"INS_ACCOFFS_X", "INS_ACCOFFS_Y", "INS_ACCOFFS_Z"}) {
        const auto value = params[QString::fromLatin1(name)];
        if (!value) return std::nullopt;
        if (*value != 0) any = true;
    }
    return any;
}

// Every compass in use needs all three offsets non-zero.
std::optional<bool> arduCompassCalibrated(const ParameterSet& params) {
    for (int n = 1; n <= 3; ++n) {
        const auto id = params.integer(compassParam("COMPASS_DEV_ID", n));
        const auto use = params.integer(compassParam("COMPASS_USE", n));
        // A compass that is absent or switched off cannot hold back the result; if that goes for
        // all three, the function returns true.
        if (!id || *id == 0 || !use || *use == 0) continue;
        for (char axis : {'X', 'Y', 'Z'}) {
            const auto offset = params[offsetParam(n, axis)];
            // The first missing or zero offset settles the answer, so a zero X with a missing Y
            // gives false, not unknown.
            if (!offset) return std::nullopt;
            if (*offset == 0) return false;
        }
    }
    return true;
}

// Builds the entry for compass n, counted from 1, or nothing when its device id is 0 or absent.
// Later steps rely on earlier ones: the use switch needs `primary`, the priority needs `use`, and
// the orientation needs `external`.
std::optional<ArduPilotCompass> arduCompass(const ParameterSet& params, int n) {
    const std::int64_t deviceId = params.integer(compassParam("COMPASS_DEV_ID", n)).value_or(0);
    if (deviceId == 0) return std::nullopt;
    ArduPilotCompass compass;
    compass.number = n;
    compass.description = describeCompassDeviceId(deviceId);
    // COMPASS_PRIMARY counts from 0, so a value of 0 makes compass 1 the primary one. Without the
    // parameter `primary` stays empty.
    if (params.has("COMPASS_PRIMARY")) compass.primary = params.integer("COMPASS_PRIMARY") == n - 1;
    if (params.has(externalParam(n))) compass.external = params.integer(externalParam(n)) != 0;
    // The primary compass gets no use switch, and so no priority either; one whose primary state
    // is unknown can have both.
    const QString useName = compassParam("COMPASS_USE", n);
    if (params.has(useName) && compass.primary != true)
        compass.use = plainField(params, useName, FieldKind::boolean, false);
    if (compass.use && compass.use->checked() && params.has("COMPASS_PRIO1_ID")) {
        CompassPriority priority;
        priority.deviceId = double(deviceId);
        for (int slot = 0; slot < 3; ++slot) {
            priority.slotFields[slot] =
                plainField(params, QStringLiteral("COMPASS_PRIO%1_ID").arg(slot + 1), FieldKind::integer, true);
            const auto value = priority.slotFields[slot].value;
            // The first matching slot wins, even if a later one repeats the id. A match in
            // COMPASS_PRIO2_ID gives slot 2.
            if (!priority.slot && value && roundedInteger(*value) == deviceId) priority.slot = slot + 1;
        }
        compass.priority = priority;
    }
    const QString orientName = compassParam("COMPASS_ORIENT", n);
    // An absent COMPASS_AUTO_ROT passes the first test, but `external` must be known to be true:
    // an internal or unknown compass gets no orientation.
    if (params.integer("COMPASS_AUTO_ROT") != 2 && compass.external == true && params.has(orientName))
        compass.orientation = choiceField(params, orientName, arduRotations(), false);
    return compass;
}

SensorsConfig arduConfig(const ParameterSet& params) {
    const auto vehicle = arduVehicle(params);
    if (!vehicle) return UnsupportedSensorsConfig{};
    ArduPilotSensorsConfig config;
    config.vehicle = *vehicle;
    const auto accel = arduAccelCalibrated(params);
    // An unknown accelerometer state is treated like an uncalibrated one, so compass and level ask
    // for the accelerometer first.
    const auto afterAccel = accel == true ? CalibrationPrerequisite::none : CalibrationPrerequisite::accel;
    using S = SensorsSection;
    config.calibrations.push_back({S::accelerometer, accel, CalibrationPrerequisite::none});
    config.calibrations.push_back({S::compass, arduCompassCalibrated(params), afterAccel});
    // No parameter is read for the state of level, gyroscope, pressure and compassMot, so theirs
    // stays empty. sections() returns the entries in the order they are pushed here.
    config.calibrations.push_back({S::levelHorizon, std::nullopt, afterAccel});
    if (*vehicle != ArduPilotSensorsVehicle::plane)
        config.calibrations.push_back({S::gyroscope, std::nullopt, CalibrationPrerequisite::none});
    config.calibrations.push_back({S::pressure, std::nullopt, CalibrationPrerequisite::none});
    if (*vehicle == ArduPilotSensorsVehicle::copter)
        config.calibrations.push_back({S::compassMot, std::nullopt, CalibrationPrerequisite::none});
    config.orientation = choiceField(params, "AHRS_ORIENTATION", arduRotations(), false);
    for (int n = 1; n <= 3; ++n) {
        if (auto compass = arduCompass(params, n)) config.compasses.push_back(std::move(*compass));
    }
    return config;
}

}  // namespace

QString sensorsSectionName(SensorsSection section) {
    // Without a default the compiler can point out an enumerator that has no case; the empty
    // string is for values outside the enum. The names end control keys, so changing one changes
    // its key.
    switch (section) {
        case SensorsSection::compass: return QStringLiteral("compass");
        case SensorsSection::gyroscope: return QStringLiteral("gyroscope");
        case SensorsSection::accelerometer: return QStringLiteral("accelerometer");
        case SensorsSection::levelHorizon: return QStringLiteral("levelHorizon");
        case SensorsSection::airspeed: return QStringLiteral("airspeed");
        case SensorsSection::pressure: return QStringLiteral("pressure");
        case SensorsSection::compassMot: return QStringLiteral("compassMot");
        case SensorsSection::orientations: return QStringLiteral("orientations");
        case SensorsSection::sensorSettings: return QStringLiteral("sensorSettings");
    }
    return {};
}

std::vector<SensorsSection> Px4SensorsConfig::sections() const {
    std::vector<SensorsSection> list;
    for (const auto& calibration : calibrations) list.push_back(calibration.section);
    list.push_back(SensorsSection::orientations);
    return list;
}

std::vector<EditableField> Px4SensorsConfig::fields() const {
    std::vector<EditableField> list{boardRotation};
    for (const auto& entry : compassOrientations) list.push_back(entry.field);
    return list;
}

// Filters fields(), so a field left out there is missed here too. With the flags px4Config() sets,
// only SENS_BOARD_ROT comes out.
QSet<QString> Px4SensorsConfig::rebootParams() const {
    QSet<QString> names;
    for (const auto& field : fields())
        if (field.reboot) names.insert(field.name);
    return names;
}

std::vector<EditableField> ArduPilotCompass::fields() const {
    std::vector<EditableField> list;
    if (use) list.push_back(*use);
    if (priority) list.insert(list.end(), priority->slotFields.begin(), priority->slotFields.end());
    if (orientation) list.push_back(*orientation);
    return list;
}

std::vector<SensorsSection> ArduPilotSensorsConfig::sections() const {
    std::vector<SensorsSection> list;
    for (const auto& calibration : calibrations) list.push_back(calibration.section);
    list.push_back(SensorsSection::sensorSettings);
    return list;
}

std::vector<EditableField> ArduPilotSensorsConfig::fields() const {
    std::vector<EditableField> list{orientation};
    for (const auto& compass : compasses) {
        const auto own = compass.fields();
        list.insert(list.end(), own.begin(), own.end());
    }
    return list;
}

// With the flags arduConfig() sets, only the COMPASS_PRIO slot names come out. Several compasses
// can bring the same three, which the set keeps once.
QSet<QString> ArduPilotSensorsConfig::rebootParams() const {
    QSet<QString> names;
    for (const auto& field : fields())
        if (field.reboot) names.insert(field.name);
    return names;
}

// The alternatives share no base class; the generic lambda needs the method on each of them, so a
// new alternative without it does not compile.
std::vector<SensorsSection> sensorsSections(const SensorsConfig& config) {
    return std::visit([](const auto& c) { return c.sections(); }, config);
}

std::vector<EditableField> sensorsFields(const SensorsConfig& config) {
    return std::visit([](const auto& c) { return c.fields(); }, config);
}

QSet<QString> sensorsRebootParams(const SensorsConfig& config) {
    return std::visit([](const auto& c) { return c.rebootParams(); }, config);
}

SensorsConfig buildSensorsConfig(AutopilotKind kind, const ParameterSet& params, std::optional<int> mavType) {
    switch (kind) {
        case AutopilotKind::arduPilot: return arduConfig(params);
        case AutopilotKind::unknown:
            // An unidentified autopilot is taken for ArduPilot when it has SYSID_THISMAV;
            // otherwise it is unsupported, not assumed to be PX4.
            if (params.has("SYSID_THISMAV")) return arduConfig(params);
            return UnsupportedSensorsConfig{};
        case AutopilotKind::px4: break;
    }
    return px4Config(params, mavType);
}

// Bits 0 to 2 give the bus type, bits 3 to 7 the bus number and the bits from 16 up the device
// type; bits 8 to 15 are ignored. Take 655369, which is 10 * 65536 + 1 * 8 + 1: bus type 1 is I2C,
// the bus number is 1 and type 10 is IST8310, so the text is "IST8310 (I2C1)".
QString describeCompassDeviceId(std::int64_t id) {
    const QString bus = QString::fromLatin1(kBusTypes[id & 7]);
    const std::int64_t busNumber = (id >> 3) & 31;
    const QString device = bus == "UAVCAN" || bus == "SERIAL" ? bus : deviceTypeLabel(id >> 16);
    return QStringLiteral("%1 (%2%3)").arg(device, bus).arg(busNumber);
}

}  // namespace kestrix
