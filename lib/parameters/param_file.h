#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "parameters/parameter_set.h"
#include "parameters/parameter_values.h"

namespace kestrix {

// One accepted row of a parameter file.
struct ParamFileEntry {
    QString name;
    double value = 0.0;
    std::optional<int> component;  // none without a component column or when it is not an integer

    bool operator==(const ParamFileEntry&) const = default;
};

struct ParamFileContents {
    QList<ParamFileEntry> entries;  // file order, repeated names kept
    int unreadable = 0;             // lines that were neither empty, comments nor rows

    bool operator==(const ParamFileContents&) const = default;
};

// A read file compared with the vehicle's parameters.
struct ParamFileChanges {
    ParameterValues changes;   // file order; integer types rounded
    int unchanged = 0;
    QStringList unknownNames;  // sorted by code unit
    int otherComponents = 0;
    int unreadable = 0;

    bool operator==(const ParamFileChanges&) const = default;
};

// The tab-separated file text: comment header, then one row per parameter sorted by name.
QString encodeParamFile(const QStringList& headerLines, const ParameterSet& params, int systemId);

// The rows encodeParamFile writes for a set: every value except the internal hash check.
int paramFileRowCount(const ParameterSet& params);

// Never fails: lines it cannot use are counted.
ParamFileContents decodeParamFile(const QString& text);

ParamFileChanges paramFileChanges(const ParamFileContents& contents, const ParameterSet& params);

// The operator's message after a file was loaded.
QString paramFileLoadSummary(const ParamFileChanges& changes);

// The value text of a row.
QString paramFileValueText(double value, ParameterType type);

}  // namespace kestrix
