/*
 * Supplies the parts from which both autopilot summaries are built, and the entry point that
 * chooses between them. The value helpers read one parameter each and answer SummaryUnknown when
 * it is absent, so the section builders can pass names without checking them first.
 * buildVehicleConfigSummary settles the autopilot kind and hands the same inputs to one of the two
 * builders.
 */
#include "vehicle_setup/summary/summary_values.h"
#include "vehicle_setup/core/autopilot_rules.h"

#include "parameters/parameter_set.h"
#include "parameters/vehicle_identity.h"
#include "parameters/vehicle_target.h"

namespace kestrix {

SummaryValue stateValue(SummaryStateKind kind) { return SummaryState{kind}; }

// The scale converts the stored value to the unit shown: 1500 with a scale of 0.01 becomes 15.
// Rounding to the given decimals is left to the display.
SummaryValue numberValue(const ParameterSet& params, const QString& name, int decimals, double scale,
                         SummaryUnit unit) {
    const auto value = params[name];
    if (!value) return SummaryUnknown{};
    return SummaryNumber{*value * scale, unit, decimals};
}

SummaryValue enumValue(const ParameterSet& params, const QString& name, const SummaryTable& table) {
    const auto n = params.integer(name);
    if (!n) return SummaryUnknown{};
    const auto it = table.find(*n);
    // A number without a name is shown as it is, so a value newer than the table stays visible.
    return SummaryText{it != table.end() ? *it : QString::number(*n)};
}

SummaryValue channelValue(const ParameterSet& params, const QString& name, SummaryStateKind whenUnmapped) {
    const auto n = params.integer(name);
    if (!n) return SummaryUnknown{};
    // Channels count from 1, so 0 and negative values mean unmapped; the caller decides whether
    // that asks for set-up or is merely disabled.
    if (*n > 0) return SummaryChannel{static_cast<int>(*n)};
    return SummaryState{whenUnmapped};
}

// One row asking for set-up settles the result at once. Otherwise a single known row is enough for
// complete, and an empty or wholly unknown list gives none.
SetupIndicator indicatorFromRows(const QList<SummaryRow>& rows) {
    bool known = false;
    for (const auto& row : rows) {
        if (row.value == SummaryValue{SummaryState{SummaryStateKind::setupRequired}}) return SetupIndicator::required;
        if (!std::holds_alternative<SummaryUnknown>(row.value)) known = true;
    }
    return known ? SetupIndicator::complete : SetupIndicator::none;
}

// Returns a list so that callers can append it to their rows; it holds one row even without an
// identity.
QList<SummaryRow> firmwareRows(const std::optional<VehicleIdentity>& identity) {
    SummaryValue value = SummaryUnknown{};
    if (identity && identity->firmwareVersion) value = SummaryText{*identity->firmwareVersion};
    return {SummaryRow{SummaryField::firmwareVersion, value}};
}

// The order of the names is their priority. Only presence counts, so a name whose value is not a
// number is still returned.
std::optional<QString> firstPresent(const ParameterSet& params, const QStringList& names) {
    for (const auto& name : names)
        if (params.has(name)) return name;
    return std::nullopt;
}

// Takes no input: the section reports that no joystick is detected, whatever the vehicle.
SummarySection joystickSummarySection() {
    return SummarySection{SummaryComponent::joystick, SetupIndicator::none,
                          {SummaryRow{SummaryField::joystickStatus, SummaryState{SummaryStateKind::noJoystick}}}};
}

const SummaryTable& vehicleTypeNames() {
    static const SummaryTable table{
        {0, "Generic"},
        {1, "Fixed wing"},
        {2, "Quadrotor"},
        {3, "Coaxial helicopter"},
        {4, "Helicopter"},
        {10, "Ground rover"},
        {11, "Surface boat"},
        {12, "Submarine"},
        {13, "Hexarotor"},
        {14, "Octorotor"},
        {15, "Tricopter"},
        {19, "VTOL tailsitter (duo)"},
        {20, "VTOL tailsitter (quad)"},
        {21, "VTOL tiltrotor"},
        {22, "VTOL fixed rotor"},
        {23, "VTOL tailsitter"},
        {24, "VTOL tiltwing"},
        {29, "Dodecarotor"},
    };
    return table;
}

VehicleConfigSummary buildVehicleConfigSummary(const ParameterSet& params, const VehicleTarget& target,
                                               const std::optional<VehicleIdentity>& identity) {
    AutopilotKind kind = target.autopilot;
    // The identity is asked only when the target's kind is unknown, so it cannot overrule a known
    // one. If the kind is still unknown, usesArduPilotRules has the parameters to go by.
    if (kind == AutopilotKind::unknown && identity) kind = identity->autopilot;
    return usesArduPilotRules(kind, params) ? buildArduPilotSummary(identity, params, target)
                                            : buildPx4Summary(identity, params, target);
}

}  // namespace kestrix
