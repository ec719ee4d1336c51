/*
 * One value holding what the parameters page draws: the vehicle's set and pending edits, the
 * descriptions, the maintenance status, the operator's filters, and the resulting categories and
 * rows. ParametersView keeps the last one and compares fields to redraw only what changed.
 */
#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "core/failure.h"
#include "parameters/parameter_maintenance_status.h"
#include "parameters/parameter_metadata.h"
#include "parameters/parameter_rows.h"
#include "parameters/parameter_set.h"
#include "parameters/parameter_values.h"
#include "parameters/vehicle_target.h"

namespace kestrix {

// What the parameters page shows of one vehicle.
struct ParametersState {
    VehicleTarget target;
    ParameterSet params;
    ParameterValues pending;
    ParameterMetadata metadata;
    std::optional<ParameterMetadataKind> metadataKind;
    ParameterMetadataStatus metadataStatus = ParameterMetadataStatus::none;
    std::optional<Failure> metadataFailure;
    std::optional<double> metadataProgress;
    ParameterMaintenanceStatus maintenance = ParameterMaintenanceStatus::idle;
    std::optional<Failure> maintenanceFailure;
    QSet<QString> favorites;
    ParameterTab tab = ParameterTab::full;
    // Kept as typed; ParametersView takes blank text as no search.
    QString search;
    bool hideReadOnly = false;
    std::optional<ParameterGroupRef> group;
    // Categories open in the group list, by name.
    QSet<QString> expanded{QStringLiteral("Standard")};
    std::vector<ParameterCategory> categories;
    std::vector<ParameterRow> rows;

    // The modified tab can tell modified values only from descriptions with defaults.
    bool canShowModified() const { return metadata.hasDefaults(); }

    // Defaulted, so a field of a type without its own equality would delete this operator.
    bool operator==(const ParametersState&) const = default;
};

}  // namespace kestrix
