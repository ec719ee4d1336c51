#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "parameters/vehicle_identity.h"

namespace kestrix {

class ParameterSet;
struct VehicleTarget;

// The cards of the summary, in their order.
enum class SummaryComponent { airframe, flightModes, joystick, power, radio, safety, sensors };

// A card's set-up dot.
enum class SetupIndicator { none, complete, required };

enum class SummaryStateKind {
    setupRequired,
    ready,
    unassigned,
    disabled,
    enabled,
    someDisabled,
    noJoystick,
    landImmediately,
    loiterThenLand,
    loiterNoLand,
    blank,
};

enum class SummaryUnit { none, volt, metre, second, milliampHour };

// What a row shows; selects its label.
enum class SummaryField {
    systemId,
    airframeType,
    vehicle,
    frameClass,
    frameType,
    firmwareVersion,
    customFirmwareVersion,
    gitHash,
    modeSwitch,
    flightMode,
    joystickStatus,
    batterySource,
    batteryFull,
    batteryEmpty,
    cellCount,
    batteryMonitor,
    batteryCapacity,
    roll,
    pitch,
    yaw,
    throttle,
    aux,
    lowBatteryFailsafe,
    criticalLevel,
    emergencyLevel,
    lowVoltage,
    criticalAction,
    criticalVoltage,
    rcLossFailsafe,
    rcLossTimeout,
    dataLinkLossFailsafe,
    throttleFailsafe,
    gcsFailsafe,
    geoFence,
    armingChecks,
    rtlClimbTo,
    rtlAltitude,
    rtlThen,
    compass,
    gyro,
    accelerometer,
    airspeed,
};

struct SummaryState {
    SummaryStateKind kind = SummaryStateKind::blank;
    bool operator==(const SummaryState&) const = default;
};

// An RC input channel, 1 or more.
struct SummaryChannel {
    int channel = 1;
    bool operator==(const SummaryChannel&) const = default;
};

struct SummaryNumber {
    double value = 0;
    SummaryUnit unit = SummaryUnit::none;
    int decimals = 0;
    bool operator==(const SummaryNumber&) const = default;
};

struct SummaryText {
    QString text;
    bool operator==(const SummaryText&) const = default;
};

// The parameter or identity item the row needs is absent.
struct SummaryUnknown {
    bool operator==(const SummaryUnknown&) const = default;
};

using SummaryValue = std::variant<SummaryState, SummaryChannel, SummaryNumber, SummaryText, SummaryUnknown>;

struct SummaryRow {
    SummaryField field = SummaryField::systemId;
    SummaryValue value = SummaryUnknown{};
    // Instance number shown after the label of flight-mode, aux and compass rows.
    int index = 0;
    bool indented = false;
    bool operator==(const SummaryRow&) const = default;
};

struct SummarySection {
    SummaryComponent component = SummaryComponent::airframe;
    SetupIndicator indicator = SetupIndicator::none;
    QList<SummaryRow> rows;
    bool operator==(const SummarySection&) const = default;
};

struct VehicleConfigSummary {
    QList<SummarySection> sections;
    bool operator==(const VehicleConfigSummary&) const = default;
};

// The summary of what the vehicle holds (parameters as downloaded, no pending edits); PX4 or
// ArduPilot rules by the target's kind, then the identity's, then SYSID_THISMAV.
VehicleConfigSummary buildVehicleConfigSummary(const ParameterSet& params, const VehicleTarget& target,
                                               const std::optional<VehicleIdentity>& identity = std::nullopt);

}  // namespace kestrix
