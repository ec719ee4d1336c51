#pragma once

#include <QString>
#include <optional>
#include <variant>
#include <vector>

#include "parameters/parameter_set.h"
#include "telemetry/autopilot_kind.h"
#include "vehicle_setup/core/editable_field.h"

namespace kestrix {

// Whether an ArduPilot mask lists the checks to run (bit 0: all of them) or the checks to skip.
enum class ArmingCheckMask { run, skip };

// The state of one check: not run, run with a warning only, or run and blocking arming.
enum class ArmingCheckLevel { off, warn, enforce };

// How dangerous it is to switch a check off.
enum class ArmingCheckRisk { high, medium, low };

struct ArmingCheckText {
    ArmingCheckRisk level = ArmingCheckRisk::medium;
    QString purpose;
    QString risk;
    QString title;

    bool operator==(const ArmingCheckText&) const = default;
};

struct ArmingCheck {
    int bit = 0;
    QString label;

    bool operator==(const ArmingCheck&) const = default;
};

struct UnsupportedArmingChecksConfig {
    bool operator==(const UnsupportedArmingChecksConfig&) const = default;
};

struct ArduPilotArmingChecksConfig {
    EditableField field;
    ArmingCheckMask mask = ArmingCheckMask::run;
    // Ascending by bit.
    std::vector<ArmingCheck> checks;

    long long raw() const;
    bool isEnabled(int bit) const;
    bool isEnabledAt(std::optional<double> value, int bit) const;
    // The mask value that switches one check on or off and leaves every other check as it is.
    double valueFor(int bit, bool enabled) const;
    int enabledCount() const;
    bool allEnabled() const;
    bool allDisabled() const;
    // The values that switch every check on, or off.
    double allOnValue() const;
    double allOffValue() const;

    bool operator==(const ArduPilotArmingChecksConfig&) const = default;

  private:
    bool bitSet() const;
    long long shownBits() const;
};

struct Px4ArmingCheck {
    EditableField field;
    double enforce = 0;
    double off = 0;
    std::optional<double> warn;
    double byDefault = 0;
    // Any value above 0 enables the check and is its limit.
    bool threshold = false;

    std::optional<ArmingCheckLevel> level() const;
    std::optional<ArmingCheckLevel> levelAt(std::optional<double> value) const;

    bool operator==(const Px4ArmingCheck&) const = default;
};

struct Px4ArmingChecksConfig {
    std::vector<Px4ArmingCheck> checks;

    int count(ArmingCheckLevel level) const;
    bool allOff() const;
    bool atDefaults() const;

    bool operator==(const Px4ArmingChecksConfig&) const = default;
};

using ArmingChecksConfig =
    std::variant<UnsupportedArmingChecksConfig, ArduPilotArmingChecksConfig, Px4ArmingChecksConfig>;

// The arming checks of a vehicle from its parameters (pending edits laid over them) and its
// MAV_TYPE, none while its identity is unknown.
ArmingChecksConfig buildArmingChecksConfig(AutopilotKind kind, const ParameterSet& params,
                                           std::optional<int> mavType);

ArmingCheckText armingCheckText(int bit, const QString& label);
ArmingCheckText px4ArmingCheckText(const QString& parameter);

}  // namespace kestrix
