/*
 * Builds the seven summary sections for a vehicle that follows ArduPilot rules, from its
 * parameters, its optional identity and the target. buildArduPilotSummary works out the vehicle
 * type once and passes it, or the plane flag derived from it, to the sections that depend on it.
 * Several settings go by more than one parameter name, so the section builders first settle which
 * name is present and then hand it to the shared value helpers, which answer SummaryUnknown when
 * the parameter is absent. The builders only read their arguments and the constant tables, so none
 * depends on another having run.
 */
#include <cmath>

#include "parameters/parameter_set.h"
#include "parameters/vehicle_identity.h"
#include "parameters/vehicle_target.h"
#include "vehicle_setup/actuators/ardupilot_frame_tables.h"
#include "vehicle_setup/summary/summary_values.h"

namespace kestrix {

namespace {

// Keys are the parameter values and entries the display names; if a value occurs twice, the later
// name replaces the earlier one.
SummaryTable tableOf(const NamedValues& values) {
    SummaryTable table;
    for (const auto& [value, name] : values) table.insert(value, name);
    return table;
}

// Both tables are filled during static initialisation, so the functions called here must work
// before main and must not rely on a global of another source file that may not be constructed
// yet.
const SummaryTable kFrameClasses = tableOf(arduFrameClasses());
const SummaryTable kFrameTypes = tableOf(arduFrameTypes());

// Values may be left out: enumValue shows the bare number for them, so a monitor value of 2 reads
// "2".
const SummaryTable kMonitors{
    {0, "Disabled"},
    {3, "Analog Voltage Only"},
    {4, "Analog Voltage and Current"},
    {5, "Solo"},
    {6, "Bebop"},
    {7, "SMBus-Generic"},
    {8, "DroneCAN-BatteryInfo"},
    {9, "ESC"},
    {10, "Sum Of Selected Monitors"},
    {11, "FuelFlow"},
    {12, "FuelLevelPWM"},
    {13, "SMBUS-SUI3"},
    {14, "SMBUS-SUI6"},
    {15, "NeoDesign"},
    {16, "SMBus-Maxell"},
    {17, "Generator-Elec"},
    {18, "Generator-Fuel"},
    {19, "Rotoye"},
    {20, "MPPT"},
    {21, "INA2XX"},
    {22, "LTC2946"},
    {23, "Torqeedo"},
    {24, "FuelLevelAnalog"},
    {25, "Synthetic Current and Analog Voltage"},
};

// Planes number these actions differently from the table below: 1 is RTL here but Land there.
// Using the wrong table would show a plausible but false action.
const SummaryTable kPlaneBatteryActions{
    {0, "None"}, {1, "RTL"}, {2, "Land"}, {3, "Terminate"}, {4, "QLand"}, {5, "Parachute"}, {6, "Loiter to QLand"},
};

const SummaryTable kBatteryActions{
    {0, "None"},           {1, "Land"},      {2, "RTL"},
    {3, "SmartRTL or RTL"}, {4, "SmartRTL or Land"}, {5, "Terminate"},
    {6, "Auto DO_LAND_START or RTL"}, {7, "Brake or Land"},
};

// Not interchangeable with kGcsFailsafe, although the texts are alike: 3 is "Always Land" here and
// "SmartRTL or RTL" there.
const SummaryTable kThrottleFailsafe{
    {0, "Disabled"},         {1, "Always RTL"},       {2, "Continue mission in Auto"},
    {3, "Always Land"},      {4, "SmartRTL or RTL"},  {5, "SmartRTL or Land"},
    {6, "Auto DO_LAND_START or RTL"}, {7, "Brake or Land"},
};

const SummaryTable kPlaneThrottleFailsafe{{0, "Disabled"}, {1, "Enabled"}, {2, "Enabled, no failsafe"}};

const SummaryTable kGcsFailsafe{
    {0, "Disabled"},        {1, "Always RTL"},       {2, "Continue mission in Auto"},
    {3, "SmartRTL or RTL"}, {4, "SmartRTL or Land"}, {5, "Always Land"},
    {6, "Auto DO_LAND_START or RTL"}, {7, "Brake or Land"},
};

const SummaryTable kPlaneGcsFailsafe{
    {0, "Disabled"}, {1, "Heartbeat"}, {2, "Heartbeat and REMRSSI"}, {3, "Heartbeat and AUTO"},
};

SummarySection airframe(const std::optional<VehicleIdentity>& identity, const ParameterSet& params,
                        const VehicleTarget& target, int t) {
    // firstPresent returns the name, not the value, so the number read below and the row text come
    // from the same parameter. The name without Q_ wins when both exist.
    const auto classParam = firstPresent(params, {"FRAME_CLASS", "Q_FRAME_CLASS"});
    const auto typeParam = firstPresent(params, {"FRAME_TYPE", "Q_FRAME_TYPE"});
    // Frame class number; -1 stands for a class parameter that is not a number.
    const long long c = classParam ? params.integer(*classParam).value_or(-1) : -1;
    // Without a class parameter, any downloaded parameter is enough for complete, and an empty set
    // gives none. A class parameter overrides this: 1 or more is complete, while 0 or a value that
    // is not a number is required.
    SetupIndicator indicator = params.values().isEmpty() ? SetupIndicator::none : SetupIndicator::complete;
    if (classParam) indicator = c >= 1 ? SetupIndicator::complete : SetupIndicator::required;

    // The vehicle's own parameter takes precedence; the target's id fills in when it is absent or
    // has no integer value.
    const auto sysId = params.integer("SYSID_THISMAV");
    QList<SummaryRow> rows{
        {SummaryField::systemId, SummaryText{QString::number(sysId ? *sysId : target.systemId)}},
        {SummaryField::vehicle, SummaryText{vehicleTypeNames().value(t, QStringLiteral("MAV_TYPE %1").arg(t))}},
    };
    // Only class 0 is replaced by the set-up text. A class that is not a number makes c -1 and
    // goes through enumValue, so its row is unknown while the section's dot is still required.
    if (classParam)
        rows.append({SummaryField::frameClass, c == 0 ? stateValue(SummaryStateKind::setupRequired)
                                                            : enumValue(params, *classParam, kFrameClasses)});
    // The type row depends on the class parameter as well, so a type is not listed without the
    // class it belongs to.
    if (classParam && typeParam) rows.append({SummaryField::frameType, enumValue(params, *typeParam, kFrameTypes)});
    rows += firmwareRows(identity);
    // This row is added even without an identity, with an unknown value, so the card keeps its
    // shape.
    SummaryValue git = SummaryUnknown{};
    if (identity && identity->customVersionText) git = SummaryText{*identity->customVersionText};
    rows.append({SummaryField::gitHash, git});
    return {SummaryComponent::airframe, indicator, rows};
}

SummarySection flightModes(const ParameterSet& params, const VehicleTarget& target) {
    // "MODE" is chosen only when MODE_CH exists and FLTMODE_CH does not. With neither present the
    // prefix is "FLTMODE" and the channel row comes out unknown.
    const QString prefix = params.has("FLTMODE_CH") || !params.has("MODE_CH") ? "FLTMODE" : "MODE";
    // Mode names come from what the target reports, not from a fixed table; a mode number missing
    // from that list is shown as a number.
    SummaryTable names;
    for (const auto& mode : target.availableModes) names.insert(mode.customMode, mode.name);
    QList<SummaryRow> rows{{SummaryField::modeSwitch, channelValue(params, prefix + "_CH")}};
    // The six slots are numbered from 1 in the parameter names, as in FLTMODE1 to FLTMODE6, and
    // the same number is stored as the row's index for its label.
    for (int i = 1; i <= 6; ++i)
        rows.append({SummaryField::flightMode, enumValue(params, prefix + QString::number(i), names), i});
    return {SummaryComponent::flightModes, SetupIndicator::none, rows};
}

SummarySection power(const ParameterSet& params) {
    const auto m = params.integer("BATT_MONITOR");
    // An absent monitor parameter says nothing about set-up, so it gives none; 0 and negative
    // values give required.
    const SetupIndicator indicator =
        !m ? SetupIndicator::none : (*m < 1 ? SetupIndicator::required : SetupIndicator::complete);
    return {SummaryComponent::power,
            indicator,
            {
                {SummaryField::batteryMonitor, m && *m == 0 ? stateValue(SummaryStateKind::setupRequired)
                                                            : enumValue(params, "BATT_MONITOR", kMonitors)},
                {SummaryField::batteryCapacity, numberValue(params, "BATT_CAPACITY", 0, 1, SummaryUnit::milliampHour)},
            }};
}

// Lists the four stick channels and judges them by two tests: whether each is mapped, and whether
// the mapped channel's limits differ from one particular pair.
SummarySection radio(const ParameterSet& params) {
    const QStringList names{"RCMAP_ROLL", "RCMAP_PITCH", "RCMAP_YAW", "RCMAP_THROTTLE"};
    const SummaryField fields[] = {SummaryField::roll, SummaryField::pitch, SummaryField::yaw, SummaryField::throttle};
    QList<SummaryRow> rows;
    bool all = true;
    bool required = false;
    for (int i = 0; i < 4; ++i) {
        rows.append({fields[i], channelValue(params, names[i])});
        const auto n = params.integer(names[i]);
        // One unreadable mapping is enough to withhold a verdict for the whole section, but the
        // loop goes on so that the other rows are still listed.
        if (!n) {
            all = false;
            continue;
        }
        if (*n < 1) {
            required = true;
            continue;
        }
        // The limits belong to the mapped channel, not to the stick's position in the list: with
        // RCMAP_ROLL at 2, roll is checked against RC2_MIN and RC2_MAX.
        const auto min = params.integer(QStringLiteral("RC%1_MIN").arg(*n));
        const auto max = params.integer(QStringLiteral("RC%1_MAX").arg(*n));
        // Both limits must match to ask for set-up. An absent limit is an empty optional, which
        // never equals a number, so it does not trigger this.
        if (min == 1100 && max == 1900) required = true;
    }
    // A missing mapping outranks a failed test: with yaw unmapped in the set and roll at 0, the
    // result is none, not required.
    const SetupIndicator indicator =
        !all ? SetupIndicator::none : (required ? SetupIndicator::required : SetupIndicator::complete);
    return {SummaryComponent::radio, indicator, rows};
}

SummaryValue armingChecks(const ParameterSet& params) {
    // The two parameters have opposite senses: 0 means enabled for ARMING_SKIPCHK but disabled for
    // ARMING_CHECK. ARMING_SKIPCHK decides alone whenever it has an integer value.
    if (const auto skip = params.integer("ARMING_SKIPCHK")) {
        if (*skip == 0) return stateValue(SummaryStateKind::enabled);
        if (*skip == -1) return stateValue(SummaryStateKind::disabled);
        return stateValue(SummaryStateKind::someDisabled);
    }
    const auto check = params.integer("ARMING_CHECK");
    if (!check) return SummaryUnknown{};
    if (*check == 0) return stateValue(SummaryStateKind::disabled);
    if (*check == 1) return stateValue(SummaryStateKind::enabled);
    // Values other than 0 and 1 count as a partial selection, so 6 reads as some disabled.
    return stateValue(SummaryStateKind::someDisabled);
}

// The scale goes with the name: RTL_ALT and ALT_HOLD_RTL are multiplied by 0.01, so 1500 becomes
// 15.0 m, while RTL_ALT_M and RTL_ALTITUDE are taken as metres. The last name needs no presence
// test because numberValue already answers unknown when it is absent.
SummaryValue rtlAltitude(const ParameterSet& params) {
    if (params.has("RTL_ALT_M")) return numberValue(params, "RTL_ALT_M", 1, 1, SummaryUnit::metre);
    if (params.has("RTL_ALT")) return numberValue(params, "RTL_ALT", 1, 0.01, SummaryUnit::metre);
    if (params.has("RTL_ALTITUDE")) return numberValue(params, "RTL_ALTITUDE", 1, 1, SummaryUnit::metre);
    return numberValue(params, "ALT_HOLD_RTL", 1, 0.01, SummaryUnit::metre);
}

SummarySection safety(const ParameterSet& params, bool plane) {
    // The low and critical actions share one numbering, so a single choice of table serves both
    // rows.
    const SummaryTable& actions = plane ? kPlaneBatteryActions : kBatteryActions;
    SummaryValue fence = SummaryUnknown{};
    if (const auto f = params.integer("FENCE_ENABLE"))
        fence = stateValue(*f == 0 ? SummaryStateKind::disabled : SummaryStateKind::enabled);
    // For the throttle and GCS rows the parameter present decides the table, not the plane flag.
    // FS_GCS_ENABL is a separate name from FS_GCS_ENABLE with its own numbering, so the two
    // spellings must stay distinct.
    return {SummaryComponent::safety,
            SetupIndicator::none,
            {
                {SummaryField::lowBatteryFailsafe, enumValue(params, "BATT_FS_LOW_ACT", actions)},
                {SummaryField::lowVoltage, numberValue(params, "BATT_LOW_VOLT", 2, 1, SummaryUnit::volt), 0, true},
                {SummaryField::criticalAction, enumValue(params, "BATT_FS_CRT_ACT", actions), 0, true},
                {SummaryField::criticalVoltage, numberValue(params, "BATT_CRT_VOLT", 2, 1, SummaryUnit::volt), 0, true},
                {SummaryField::throttleFailsafe, params.has("FS_THR_ENABLE")
                                                     ? enumValue(params, "FS_THR_ENABLE", kThrottleFailsafe)
                                                     : enumValue(params, "THR_FAILSAFE", kPlaneThrottleFailsafe)},
                {SummaryField::gcsFailsafe, params.has("FS_GCS_ENABLE")
                                                ? enumValue(params, "FS_GCS_ENABLE", kGcsFailsafe)
                                                : enumValue(params, "FS_GCS_ENABL", kPlaneGcsFailsafe)},
                {SummaryField::geoFence, fence},
                {SummaryField::armingChecks, armingChecks(params)},
                {SummaryField::rtlAltitude, rtlAltitude(params)},
            }};
}

// An absent offset counts as 0; one that is not a number counts as set.
bool offsetSet(const ParameterSet& params, const QString& name) {
    const auto v = params[name];
    return v && (std::isnan(*v) || *v != 0);
}

SummaryValue compass(const ParameterSet& params, const QString& offsets) {
    // One non-zero axis is enough, since a calibrated compass can have an offset of 0 on some
    // axes.
    const bool set = offsetSet(params, offsets + "_X") || offsetSet(params, offsets + "_Y") ||
                     offsetSet(params, offsets + "_Z");
    return stateValue(set ? SummaryStateKind::ready : SummaryStateKind::setupRequired);
}

SummarySection sensors(const ParameterSet& params) {
    const std::pair<QString, QString> compasses[] = {
        {"COMPASS_DEV_ID", "COMPASS_OFS"}, {"COMPASS_DEV_ID2", "COMPASS_OFS2"}, {"COMPASS_DEV_ID3", "COMPASS_OFS3"}};
    QList<SummaryRow> rows;
    for (int k = 0; k < 3; ++k) {
        const auto id = params.integer(compasses[k].first);
        // The first compass gets a row in every case: set-up required when its id is 0 or not a
        // number, unknown when the parameter is absent. The second and third appear only with a
        // non-zero id, so empty slots do not turn the dot to required.
        if (id && *id != 0)
            rows.append({SummaryField::compass, compass(params, compasses[k].second), k});
        else if (k == 0)
            rows.append({SummaryField::compass, params.has("COMPASS_DEV_ID")
                                                    ? stateValue(SummaryStateKind::setupRequired)
                                                    : SummaryValue{SummaryUnknown{}}});
    }
    // An id that is present but has no integer value still counts as ready. When the parameter is
    // absent there is no gyro row at all, unlike the accelerometer, which is then listed as
    // unknown.
    if (const auto gyro = params.integer("INS_GYR_ID"))
        rows.append({SummaryField::gyro,
                     stateValue(*gyro != 0 ? SummaryStateKind::ready : SummaryStateKind::setupRequired)});
    else if (params.has("INS_GYR_ID"))
        rows.append({SummaryField::gyro, stateValue(SummaryStateKind::ready)});
    SummaryValue accel = SummaryUnknown{};
    // The X offset stands for the presence of the whole set; a missing Y or Z counts as 0. Set-up
    // is required only when all three are 0, so offsets of 0, 0 and 0.1 are ready.
    if (params.has("INS_ACCOFFS_X")) {
        const bool zero = params["INS_ACCOFFS_X"].value_or(0) == 0 && params["INS_ACCOFFS_Y"].value_or(0) == 0 &&
                          params["INS_ACCOFFS_Z"].value_or(0) == 0;
        accel = stateValue(zero ? SummaryStateKind::setupRequired : SummaryStateKind::ready);
    }
    rows.append({SummaryField::accelerometer, accel});
    // Taken after the last row is appended, because one row asking for set-up decides the dot.
    return {SummaryComponent::sensors, indicatorFromRows(rows), rows};
}

}  // namespace

VehicleConfigSummary buildArduPilotSummary(const std::optional<VehicleIdentity>& identity,
                                           const ParameterSet& params, const VehicleTarget& target) {
    // Without an identity the type is 0, which is listed as "Generic" and uses the non-plane
    // battery actions.
    const int t = identity ? identity->vehicleType : 0;
    // Type 1 and the range 19 to 25 use the plane tables, so type 22, "VTOL fixed rotor", does
    // too.
    const bool plane = t == 1 || (t >= 19 && t <= 25);
    return {{airframe(identity, params, target, t), flightModes(params, target), joystickSummarySection(),
             power(params), radio(params), safety(params, plane), sensors(params)}};
}

}  // namespace kestrix
