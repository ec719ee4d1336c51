#pragma once

#include <QString>
#include <optional>
#include <variant>
#include <vector>

#include "parameters/parameter_set.h"
#include "telemetry/autopilot_kind.h"
#include "vehicle_setup/core/editable_field.h"

namespace kestrix {

// Every block of the safety and return pages, in sidebar order.
enum class SafetySection {
    lowBattery,
    objectDetection,
    rcLoss,
    dataLinkLoss,
    geofence,
    returnToLaunch,
    landMode,
    batteryFailsafe,
    groundStationFailsafe,
    failsafeTriggers,
    rcFailsafe,
    throttleFailsafe,
    ekfFailsafe,
    deadReckoningFailsafe,
    otherFailsafeOptions,
    arduPilotReturn,
    arduPilotGeofence,
    rtlHeading,
    rtlPath,
    rtlSpeed,
    rtlArrival,
    smartRtl,
};

QString safetyBlockTitle(SafetySection section);

// One block of a page; instance is the battery's position for ArduPilot battery blocks, else 0.
struct SafetyFocus {
    int instance = 0;
    SafetySection section = SafetySection::lowBattery;

    bool operator==(const SafetyFocus&) const = default;
};

SafetyFocus safetyFocus(SafetySection section);

// A note; binds no parameter.
struct SafetyLabel {
    QString text;
    bool warning = false;
    bool indented = false;

    bool operator==(const SafetyLabel&) const = default;
};

// A number box, or a drop-down for a choice field.
struct SafetyValue {
    QString label;
    EditableField field;
    bool enabled = true;
    bool indented = false;

    bool operator==(const SafetyValue&) const = default;
};

// A switch writing onValue or offValue; several may share one parameter (bits of a mask).
struct SafetyToggle {
    QString label;
    EditableField field;
    bool value = false;
    double onValue = 1;
    double offValue = 0;
    bool indented = false;

    bool operator==(const SafetyToggle&) const = default;
};

struct SafetyOption {
    QString label;
    double value = 0;
    bool selected = false;

    bool operator==(const SafetyOption&) const = default;
};

struct SafetyRadioGroup {
    std::optional<QString> label;
    EditableField field;
    std::vector<SafetyOption> options;
    bool indented = false;

    bool operator==(const SafetyRadioGroup&) const = default;
};

using SafetyControl = std::variant<SafetyLabel, SafetyValue, SafetyToggle, SafetyRadioGroup>;

struct SafetyBlock {
    SafetySection section = SafetySection::lowBattery;
    std::vector<SafetyControl> controls;
    int instance = 0;

    // The field of every control that binds one, in control order.
    std::vector<EditableField> fields() const;

    bool operator==(const SafetyBlock&) const = default;
};

struct LowBatterySettings {
    EditableField action, warnLevel, failsafeLevel, emergencyLevel;
    bool operator==(const LowBatterySettings&) const = default;
};

struct LinkLossSettings {
    EditableField action, timeout;
    bool operator==(const LinkLossSettings&) const = default;
};

struct GeofenceSettings {
    EditableField action, maxHorizontal, maxVertical;
    bool operator==(const GeofenceSettings&) const = default;
};

// What a PX4 vehicle does once it is back over home.
enum class RtlArrival { landImmediately, loiterNoLand, loiterThenLand };

// The RTL_LAND_DELAY value that picks an arrival.
double rtlArrivalValue(RtlArrival arrival);

struct ReturnSettings {
    EditableField returnAltitude, landDelay, descendAltitude;
    // None while the land delay has no value.
    std::optional<RtlArrival> arrival() const;
    bool operator==(const ReturnSettings&) const = default;
};

struct LandModeSettings {
    std::optional<EditableField> landSpeed;
    EditableField disarmDelay;
    bool operator==(const LandModeSettings&) const = default;
};

struct Px4SafetyConfig {
    std::optional<LowBatterySettings> lowBattery;
    std::optional<EditableField> objectDetection;
    std::optional<LinkLossSettings> rcLoss;
    std::optional<LinkLossSettings> dataLinkLoss;
    std::optional<GeofenceSettings> geofence;
    std::optional<ReturnSettings> returnToLaunch;
    std::optional<LandModeSettings> landMode;

    std::vector<SafetySection> sections() const;
    bool operator==(const Px4SafetyConfig&) const = default;
};

enum class ArduPilotVehicle { copter, plane, rover };

struct ArduPilotSafetyConfig {
    ArduPilotVehicle vehicle = ArduPilotVehicle::copter;
    std::vector<SafetyBlock> failsafeBlocks;
    std::vector<SafetyBlock> flightSafetyBlocks;

    std::vector<SafetySection> sections() const;
    bool operator==(const ArduPilotSafetyConfig&) const = default;
};

// An ArduPilot vehicle whose type is not handled.
struct UnsupportedSafetyConfig {
    std::vector<SafetySection> sections() const { return {}; }
    bool operator==(const UnsupportedSafetyConfig&) const = default;
};

using SafetyConfig = std::variant<Px4SafetyConfig, ArduPilotSafetyConfig, UnsupportedSafetyConfig>;

SafetyConfig buildSafetyConfig(AutopilotKind kind, const ParameterSet& params);
std::vector<SafetySection> safetySections(const SafetyConfig& config);

// Field helpers shared by the safety, return and flight-mode rules.
// A number field; decimal when decimals is not 0 or scale is not 1, else integer.
EditableField safetyNumber(const ParameterSet& params, const QString& name,
                           std::optional<double> min = std::nullopt, std::optional<double> max = std::nullopt,
                           int decimals = 0, double scale = 1, std::optional<QString> unit = std::nullopt);
EditableField safetyPercent(const ParameterSet& params, const QString& name, double min);
// A current value that the table lacks is offered last under its own digits.
EditableField safetyChoice(const ParameterSet& params, const QString& name,
                           const std::vector<std::pair<long long, QString>>& table);

}  // namespace kestrix
