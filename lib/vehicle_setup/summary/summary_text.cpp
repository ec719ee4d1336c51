/*
 * Turns the typed rows of a summary into English display text, for PX4 and ArduPilot alike.
 * rowLabel names a row from its field and index, valueText formats whichever alternative the value
 * holds, and summaryCardTitle names a section. The functions keep no state and look only at their
 * argument, so labels and values can be asked for in any order.
 */
#include "vehicle_setup/summary/summary_text.h"

namespace kestrix {

namespace {

// The switch has no default, which lets a compiler warn when a new field lacks a label. The empty
// return after it is reached only by a value outside the enumeration.
QString fieldLabel(SummaryField field) {
    switch (field) {
        case SummaryField::systemId: return "System ID";
        case SummaryField::airframeType: return "Airframe type";
        case SummaryField::vehicle: return "Vehicle";
        case SummaryField::frameClass: return "Frame Class";
        case SummaryField::frameType: return "Frame Type";
        case SummaryField::firmwareVersion: return "Firmware Version";
        case SummaryField::customFirmwareVersion: return "Custom Fw. Ver.";
        case SummaryField::gitHash: return "Git Revision";
        case SummaryField::modeSwitch: return "Mode switch";
        // The trailing space separates the text from the number that rowLabel appends, giving
        // "Flight Mode 3".
        case SummaryField::flightMode: return "Flight Mode ";
        case SummaryField::joystickStatus: return "Status";
        case SummaryField::batterySource: return "Battery Source";
        case SummaryField::batteryFull: return "Battery Full";
        case SummaryField::batteryEmpty: return "Battery Empty";
        case SummaryField::cellCount: return "Number of Cells";
        case SummaryField::batteryMonitor: return "Battery monitor";
        case SummaryField::batteryCapacity: return "Battery capacity";
        case SummaryField::roll: return "Roll";
        case SummaryField::pitch: return "Pitch";
        case SummaryField::yaw: return "Yaw";
        case SummaryField::throttle: return "Throttle";
        // There is no trailing space here, so the label reads "Aux1".
        case SummaryField::aux: return "Aux";
        case SummaryField::lowBatteryFailsafe: return "Low Battery Failsafe";
        case SummaryField::criticalLevel: return "Critical Level";
        case SummaryField::emergencyLevel: return "Emergency Level";
        case SummaryField::lowVoltage: return "Low Voltage";
        case SummaryField::criticalAction: return "Critical Action";
        case SummaryField::criticalVoltage: return "Critical Voltage";
        case SummaryField::rcLossFailsafe: return "RC/Joystick Loss Failsafe";
        case SummaryField::rcLossTimeout: return "RC/Joystick Loss Timeout";
        case SummaryField::dataLinkLossFailsafe: return "Data Link Loss Failsafe";
        case SummaryField::throttleFailsafe: return "Throttle failsafe";
        case SummaryField::gcsFailsafe: return "GCS failsafe";
        case SummaryField::geoFence: return "GeoFence";
        case SummaryField::armingChecks: return "Arming Checks";
        case SummaryField::rtlClimbTo: return "RTL Climb To";
        case SummaryField::rtlAltitude: return "RTL min alt";
        case SummaryField::rtlThen: return "RTL, Then";
        // Needs its trailing space for the same reason as the flight mode label: index 0 gives
        // "Compass 0".
        case SummaryField::compass: return "Compass ";
        case SummaryField::gyro: return "Gyro";
        case SummaryField::accelerometer: return "Accelerometer";
        case SummaryField::airspeed: return "Airspeed";
    }
    return {};
}

// Wording for fixed states. As in fieldLabel, a new kind needs its own case, or it would be
// displayed as empty text.
QString stateText(SummaryStateKind kind) {
    switch (kind) {
        case SummaryStateKind::setupRequired: return "Setup required";
        case SummaryStateKind::ready: return "Ready";
        case SummaryStateKind::unassigned: return "Unassigned";
        case SummaryStateKind::disabled: return "Disabled";
        case SummaryStateKind::enabled: return "Enabled";
        case SummaryStateKind::someDisabled: return "Some disabled";
        case SummaryStateKind::noJoystick: return "No joystick detected";
        case SummaryStateKind::landImmediately: return "Land immediately";
        case SummaryStateKind::loiterThenLand: return "Loiter and land after specified time";
        case SummaryStateKind::loiterNoLand: return "Loiter and do not land";
        // An empty text is intended here and differs from an unknown value, which valueText shows
        // as a dash.
        case SummaryStateKind::blank: return {};
    }
    return {};
}

// Each suffix brings its own leading space, so a number without a unit ends without a stray blank.
QString unitSuffix(SummaryUnit unit) {
    switch (unit) {
        case SummaryUnit::none: return {};
        case SummaryUnit::volt: return " V";
        case SummaryUnit::metre: return " m";
        case SummaryUnit::second: return " s";
        case SummaryUnit::milliampHour: return " mAh";
    }
    return {};
}

}  // namespace

QString rowLabel(const SummaryRow& row) {
    const QString label = fieldLabel(row.field);
    // Only these three fields occur several times in a section and need the number to tell them
    // apart. A new repeated field must be added here, or its rows would carry identical labels;
    // the index of other rows is ignored.
    switch (row.field) {
        case SummaryField::flightMode:
        case SummaryField::aux:
        case SummaryField::compass: return label + QString::number(row.index);
        default: return label;
    }
}

// Tests the alternatives in turn; get_if returns null for those not held, so exactly one branch
// applies.
QString valueText(const SummaryValue& value) {
    if (const auto* s = std::get_if<SummaryState>(&value)) return stateText(s->kind);
    if (const auto* c = std::get_if<SummaryChannel>(&value)) return QStringLiteral("Channel %1").arg(c->channel);
    // Fixed notation keeps trailing zeros and avoids exponents: 14.8 with two decimals and volts
    // gives "14.80 V", and 5000 with none in milliampere hours gives "5000 mAh".
    if (const auto* n = std::get_if<SummaryNumber>(&value))
        return QString::number(n->value, 'f', n->decimals) + unitSuffix(n->unit);
    if (const auto* t = std::get_if<SummaryText>(&value)) return t->text;
    // Only SummaryUnknown is left at this point. An alternative added to the variant without a
    // branch above would also end up as a dash.
    return QStringLiteral("—");
}

// The titles depend on the component alone, so both autopilot families share them.
QString summaryCardTitle(SummaryComponent component) {
    switch (component) {
        case SummaryComponent::airframe: return "Airframe";
        case SummaryComponent::flightModes: return "Flight Modes";
        case SummaryComponent::joystick: return "Joystick";
        case SummaryComponent::power: return "Power";
        case SummaryComponent::radio: return "Radio";
        case SummaryComponent::safety: return "Safety";
        case SummaryComponent::sensors: return "Sensors";
    }
    return {};
}

}  // namespace kestrix
