/*
 * Declares what the PX4 and ArduPilot summary rules have in common, along with the entry point of
 * each. Small functions turn named parameters into summary values and rows, and the two build
 * functions return a complete VehicleConfigSummary from an optional identity, the parameters and a
 * target.
 */
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "vehicle_setup/summary/config_summary.h"

namespace kestrix {

// Forward declarations are enough because the functions below take both types by reference. A
// source file that creates the optional identity needs the full VehicleIdentity definition.
class ParameterSet;
struct VehicleIdentity;

// Value helpers shared by the PX4 and ArduPilot summary rules.
using SummaryTable = QHash<long long, QString>;

SummaryValue numberValue(const ParameterSet& params, const QString& name, int decimals = 0,
                         double scale = 1, SummaryUnit unit = SummaryUnit::none);
SummaryValue enumValue(const ParameterSet& params, const QString& name, const SummaryTable& table);
SummaryValue channelValue(const ParameterSet& params, const QString& name,
                          SummaryStateKind whenUnmapped = SummaryStateKind::setupRequired);
SetupIndicator indicatorFromRows(const QList<SummaryRow>& rows);
QList<SummaryRow> firmwareRows(const std::optional<VehicleIdentity>& identity);
std::optional<QString> firstPresent(const ParameterSet& params, const QStringList& names);

// The card without a joystick, the same for every vehicle.
SummarySection joystickSummarySection();

// Names of MAV_TYPE numbers.
const SummaryTable& vehicleTypeNames();

SummaryValue stateValue(SummaryStateKind kind);

VehicleConfigSummary buildPx4Summary(const std::optional<VehicleIdentity>& identity, const ParameterSet& params,
                                     const VehicleTarget& target);
VehicleConfigSummary buildArduPilotSummary(const std::optional<VehicleIdentity>& identity,
                                           const ParameterSet& params, const VehicleTarget& target);

}  // namespace kestrix
