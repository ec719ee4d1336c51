/*
 * Builds the same seven sections for a vehicle that follows PX4 rules. Each builder reads
 * parameters by name, turns them into rows through the shared value helpers or its own case
 * analysis, and sets the section's dot from a key parameter, from the finished rows, or to none.
 * The identity supplies the vehicle type and firmware texts and may be absent, in which case type
 * 0 and unknown values take their place. Nothing is kept between calls except constant tables.
 */
#include <cmath>

#include "parameters/parameter_set.h"
#include "parameters/vehicle_identity.h"
#include "parameters/vehicle_target.h"
#include "vehicle_setup/summary/summary_values.h"

namespace kestrix {

namespace {

struct Airframe {
    QString type;
    QString name;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. It covers only some ids; airframe() has a fallback for the rest.
const QHash<long long, Airframe>& airframes() {
    static const QHash<long long, Airframe> table{
        {2100, {"Plane A-Tail", "Standard Plane"}},
        {4001, {"Quadrotor x", "Generic Quadcopter"}},
        {4010, {"Quadrotor x", "DJI Flame Wheel F330"}},
        {4011, {"Quadrotor x", "DJI Flame Wheel F450"}},
        {5001, {"Quadrotor +", "Generic Quadcopter + geometry"}},
        {6001, {"Hexarotor x", "Generic Hexarotor x geometry"}},
        {10016, {"Quadrotor Wide", "3DR Iris Quadrotor SITL"}},
        {13000, {"Standard VTOL", "Generic Standard VTOL"}},
    };
    return table;
}

// Consulted only for a start id that airframes() does not list, to describe the type from
// CA_AIRFRAME instead.
const SummaryTable kAllocationAirframes{
    {0, "Multirotor"},
    {1, "Fixed-wing"},
    {2, "Standard VTOL"},
    {3, "Tiltrotor VTOL"},
    {4, "Tailsitter VTOL"},
    {5, "Rover (Ackermann)"},
    {6, "Rover (Differential)"},
    {7, "Motors (6DOF)"},
    {8, "Multirotor with Tilt"},
    {9, "Custom"},
    {10, "Helicopter (tail ESC)"},
    {11, "Helicopter (tail Servo)"},
    {12, "Helicopter (Coaxial)"},
};

// There is no entry for 9, so a slot holding 9 is shown as "Mode 9".
const SummaryTable kModes{
    {-1, "Unassigned"}, {0, "Manual"},  {1, "Altitude"},  {2, "Position"},   {3, "Mission"},
    {4, "Hold"},        {5, "Return"},  {6, "Acro"},      {7, "Offboard"},   {8, "Stabilized"},
    {10, "Takeoff"},    {11, "Land"},   {12, "Follow Me"}, {13, "Precision Land"},
};

// The low-battery actions as the safety section offers them.
const SummaryTable kLowBatteryActions{
    {0, "Warning"}, {2, "Land mode"}, {3, "Return at critical level, land at emergency level"},
};

// Shared by the RC loss and data link loss rows. A value without an entry, such as 4, is shown as
// its number.
const SummaryTable kFailsafeActions{
    {0, "Disabled"}, {1, "Hold mode"}, {2, "Return mode"}, {3, "Land mode"}, {5, "Terminate"}, {6, "Disarm"},
};

SummarySection airframe(const std::optional<VehicleIdentity>& identity, const ParameterSet& params,
                        const VehicleTarget& target) {
    const auto s = params.integer("SYS_AUTOSTART");
    const int vehicleType = identity ? identity->vehicleType : 0;
    SummaryValue type = SummaryUnknown{};
    SummaryValue vehicle = SummaryUnknown{};
    // Four cases follow: id 0 asks for set-up in both rows, a listed id gives both texts, another
    // id gives a generic name and a derived type, and an absent id leaves both unknown.
    if (s && *s == 0) {
        type = vehicle = stateValue(SummaryStateKind::setupRequired);
    } else if (s && airframes().contains(*s)) {
        type = SummaryText{airframes()[*s].type};
        vehicle = SummaryText{airframes()[*s].name};
    } else if (s) {
        // The type is sought in CA_AIRFRAME first, then in the vehicle type names, then as a raw
        // number. With SYS_AUTOSTART 4050 and CA_AIRFRAME 0, the rows read "Airframe 4050" and
        // "Multirotor".
        vehicle = SummaryText{QStringLiteral("Airframe %1").arg(*s)};
        const auto allocation = params.integer("CA_AIRFRAME");
        if (allocation && kAllocationAirframes.contains(*allocation))
            type = SummaryText{kAllocationAirframes[*allocation]};
        else if (vehicleTypeNames().contains(vehicleType))
            type = SummaryText{vehicleTypeNames()[vehicleType]};
        else
            type = SummaryText{QStringLiteral("MAV_TYPE %1").arg(vehicleType)};
    }
    // The target's id is used only when the parameter yields no integer.
    const auto sysId = params.integer("MAV_SYS_ID");
    QList<SummaryRow> rows{
        {SummaryField::systemId, SummaryText{QString::number(sysId ? *sysId : target.systemId)}},
        {SummaryField::airframeType, type},
        {SummaryField::vehicle, vehicle},
    };
    rows += firmwareRows(identity);
    // Kept as a row of its own even when absent, separate from the firmware version added by
    // firmwareRows.
    SummaryValue custom = SummaryUnknown{};
    if (identity && identity->customVersion) custom = SummaryText{*identity->customVersion};
    rows.append({SummaryField::customFirmwareVersion, custom});
    // An id missing from the table still counts as complete; only values below 1 ask for set-up.
    const SetupIndicator indicator =
        !s ? SetupIndicator::none : (*s < 1 ? SetupIndicator::required : SetupIndicator::complete);
    return {SummaryComponent::airframe, indicator, rows};
}

SummarySection flightModes(const ParameterSet& params) {
    QList<SummaryRow> rows{{SummaryField::modeSwitch, channelValue(params, "RC_MAP_FLTMODE")}};
    for (int i = 1; i <= 6; ++i) {
        const auto n = params.integer(QStringLiteral("COM_FLTMODE%1").arg(i));
        SummaryValue value = SummaryUnknown{};
        // Negative values are caught before the name lookup, so each of them reads as unassigned
        // rather than as "Mode -2".
        if (n && *n < 0)
            value = stateValue(SummaryStateKind::unassigned);
        else if (n)
            value = SummaryText{kModes.value(*n, QStringLiteral("Mode %1").arg(*n))};
        rows.append({SummaryField::flightMode, value, i});
    }
    return {SummaryComponent::flightModes, SetupIndicator::none, rows};
}

SummarySection power(const ParameterSet& params) {
    // One prefix is settled for the whole section so that values of two batteries' names are never
    // mixed. Either BAT1_ parameter is enough: with only BAT1_SOURCE present, the cell count is
    // looked up as BAT1_N_CELLS and comes out unknown.
    const QString prefix = params.has("BAT1_N_CELLS") || params.has("BAT1_SOURCE") ? "BAT1_" : "BAT_";
    const QList<SummaryRow> rows{
        {SummaryField::batterySource,
         enumValue(params, prefix + "SOURCE", {{-1, "None"}, {0, "Power Module"}, {1, "External"}, {2, "ESCs"}})},
        {SummaryField::batteryFull, numberValue(params, prefix + "V_CHARGED", 2, 1, SummaryUnit::volt)},
        {SummaryField::batteryEmpty, numberValue(params, prefix + "V_EMPTY", 2, 1, SummaryUnit::volt)},
        {SummaryField::cellCount, numberValue(params, prefix + "N_CELLS")},
    };
    const auto cells = params.integer(prefix + "N_CELLS");
    // The cell count alone decides the dot; the voltages and the source do not affect it.
    const SetupIndicator indicator =
        !cells ? SetupIndicator::none : (*cells < 1 ? SetupIndicator::required : SetupIndicator::complete);
    return {SummaryComponent::power, indicator, rows};
}

SummarySection radio(const ParameterSet& params) {
    QList<SummaryRow> rows{
        {SummaryField::roll, channelValue(params, "RC_MAP_ROLL")},
        {SummaryField::pitch, channelValue(params, "RC_MAP_PITCH")},
        {SummaryField::yaw, channelValue(params, "RC_MAP_YAW")},
        {SummaryField::throttle, channelValue(params, "RC_MAP_THROTTLE")},
    };
    // Taken before the aux rows are added, so that only the four sticks count. Later, a known aux
    // row could turn four unknown sticks into complete.
    const SetupIndicator sticks = indicatorFromRows(rows);
    // An unmapped aux channel is a valid choice, so it reads as disabled instead of asking for
    // set-up.
    for (int i = 1; i <= 2; ++i)
        rows.append({SummaryField::aux,
                     channelValue(params, QStringLiteral("RC_MAP_AUX%1").arg(i), SummaryStateKind::disabled), i});
    const auto inputMode = params.integer("COM_RC_IN_MODE");
    // The stick verdict applies only when the input mode is known and is not 1; otherwise the rows
    // are still shown but the dot is none.
    const SetupIndicator indicator = !inputMode || *inputMode == 1 ? SetupIndicator::none : sticks;
    return {SummaryComponent::radio, indicator, rows};
}

SummarySection safety(const ParameterSet& params) {
    SummaryValue critical = SummaryUnknown{};
    SummaryValue emergency = SummaryUnknown{};
    // One parameter sets the action for both levels. They differ only for 3, which gives Return at
    // the critical level and Land at the emergency level; an unlisted value appears as its number
    // in both rows.
    if (const auto action = params.integer("COM_LOW_BAT_ACT")) {
        QString first;
        QString second;
        switch (*action) {
            case 0: first = second = "Warning"; break;
            case 1: first = second = "Return"; break;
            case 2: first = second = "Land"; break;
            case 3: first = "Return"; second = "Land"; break;
            default: first = second = QString::number(*action);
        }
        critical = SummaryText{first};
        emergency = SummaryText{second};
    }
    SummaryValue then = SummaryUnknown{};
    // The sign selects the behaviour: 0 lands at once, a negative delay loiters without landing, a
    // positive one loiters and then lands. It is read unrounded, so a delay of 0.5 is not mistaken
    // for 0.
    if (const auto delay = params["RTL_LAND_DELAY"]) {
        if (*delay == 0)
            then = stateValue(SummaryStateKind::landImmediately);
        else if (*delay < 0)
            then = stateValue(SummaryStateKind::loiterNoLand);
        else
            then = stateValue(SummaryStateKind::loiterThenLand);
    }
    return {SummaryComponent::safety,
            SetupIndicator::none,
            {
                // The heading row says which action the levels below lead to, rather than nothing.
                {SummaryField::lowBatteryFailsafe, enumValue(params, "COM_LOW_BAT_ACT", kLowBatteryActions)},
                {SummaryField::criticalLevel, critical, 0, true},
                {SummaryField::emergencyLevel, emergency, 0, true},
                {SummaryField::rcLossFailsafe, enumValue(params, "NAV_RCL_ACT", kFailsafeActions)},
                {SummaryField::rcLossTimeout, numberValue(params, "COM_RC_LOSS_T", 1, 1, SummaryUnit::second)},
                {SummaryField::dataLinkLossFailsafe, enumValue(params, "NAV_DLL_ACT", kFailsafeActions)},
                {SummaryField::rtlClimbTo, numberValue(params, "RTL_RETURN_ALT", 1, 1, SummaryUnit::metre)},
                {SummaryField::rtlThen, then},
            }};
}

// A sensor id of 0 means not calibrated, whereas an absent parameter is unknown and does not ask
// for set-up.
SummaryValue calibrated(const ParameterSet& params, const QString& name) {
    const auto id = params.integer(name);
    if (!id) return SummaryUnknown{};
    return stateValue(*id == 0 ? SummaryStateKind::setupRequired : SummaryStateKind::ready);
}

SummarySection sensors(const std::optional<VehicleIdentity>& identity, const ParameterSet& params) {
    QList<SummaryRow> rows{{SummaryField::compass, calibrated(params, "CAL_MAG0_ID")}};
    // Compasses 1 and 2 are listed only when their id is non-zero, so an unused slot cannot make
    // the section required. Compass 0 is listed in every case.
    for (int k = 1; k <= 2; ++k) {
        const auto id = params.integer(QStringLiteral("CAL_MAG%1_ID").arg(k));
        if (id && *id != 0) rows.append({SummaryField::compass, stateValue(SummaryStateKind::ready), k});
    }
    rows.append({SummaryField::gyro, calibrated(params, "CAL_GYRO0_ID")});
    rows.append({SummaryField::accelerometer, calibrated(params, "CAL_ACC0_ID")});
    const int t = identity ? identity->vehicleType : 0;
    // The presence test matters beyond hiding the row: an absent value compares unequal to 0.0 and
    // would be shown as ready. For other vehicle types the sensor is left out, so it cannot affect
    // the dot.
    if ((t == 1 || (t >= 19 && t <= 25)) && params.has("SENS_DPRES_OFF"))
        rows.append({SummaryField::airspeed,
                     stateValue(params["SENS_DPRES_OFF"] == 0.0 ? SummaryStateKind::setupRequired
                                                                : SummaryStateKind::ready)});
    // The rows must be complete here, since the airspeed row counts towards the dot too.
    return {SummaryComponent::sensors, indicatorFromRows(rows), rows};
}

}  // namespace

VehicleConfigSummary buildPx4Summary(const std::optional<VehicleIdentity>& identity, const ParameterSet& params,
                                     const VehicleTarget& target) {
    // The sections follow the order of SummaryComponent, the order in which the cards are meant to
    // appear.
    return {{airframe(identity, params, target), flightModes(params), joystickSummarySection(), power(params),
             radio(params), safety(params), sensors(identity, params)}};
}

}  // namespace kestrix
