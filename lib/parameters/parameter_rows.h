#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "telemetry/autopilot_kind.h"
#include "parameters/parameter_metadata.h"
#include "parameters/parameter_set.h"
#include "parameters/parameter_values.h"

namespace kestrix {

// The table's tabs; the row filter tells them apart by position.
enum class ParameterTab { full, modified, favorites };

// One group of the group list.
struct ParameterGroupRef {
    QString category;
    QString group;

    bool operator==(const ParameterGroupRef&) const = default;
};

struct ParameterCategory {
    QString name;
    QList<QString> groups;  // in display order

    bool operator==(const ParameterCategory&) const = default;
};

// One row of the parameter table.
struct ParameterRow {
    QString name;
    double value = 0.0;  // the vehicle's, not the pending edit
    std::optional<ParameterType> type;
    std::optional<ParameterMeta> meta;
    std::optional<double> pending;
    bool favorite = false;

    // The description gives a default and the value differs from it (tolerance scaled by the
    // value).
    bool isModified() const;

    bool operator==(const ParameterRow&) const = default;
};

// The rows of one tab, group, search text and read-only filter, in name order.
std::vector<ParameterRow> parameterRows(const QSet<QString>& favorites, const std::optional<ParameterGroupRef>& group,
                                        bool hideReadOnly, const ParameterMetadata& metadata,
                                        const ParameterSet& params, const ParameterValues& pending,
                                        const QString& search, ParameterTab tab);

// Natural, case-insensitive order of names: RC2_MIN before RC10_MIN, a1 before a01.
int compareParameterNames(const QString& a, const QString& b);

// The categories of a set with their groups: "Standard", "System", "Developer", then the rest by
// name; groups in name order.
std::vector<ParameterCategory> parameterCategories(const ParameterSet& params, const ParameterMetadata& metadata);

// The category and group a parameter is shown under.
ParameterGroupRef parameterPlaceOf(const QString& name, const ParameterMeta* meta);

// Which descriptions fit a vehicle; none when that cannot be told.
std::optional<ParameterMetadataKind> parameterMetadataKind(AutopilotKind autopilot, const ParameterSet& params);

}  // namespace kestrix
