#pragma once

#include <QString>
#include <optional>

#include "parameters/parameter_set.h"
#include "parameters/parameter_type.h"
#include "parameters/parameter_values.h"

namespace kestrix {

// A parameter value as the tuning request writes it: integer types rounded (halves away from
// zero); real or unknown types as a whole number when they are one below 1e9, else with seven
// significant digits, trailing zeros dropped ("0.15", "1234.568", "2.000000e+9").
QString formatParameterValue(std::optional<ParameterType> type, double value);

// NAME=value per parameter except "_HASH_CHECK", sorted by name, joined by line feeds.
QString formatParameterSnapshot(const ParameterSet& snapshot);

// "NAME: old → new" for every current value that differs from the snapshot ("—" when the
// snapshot lacks it), sorted by name, joined by line feeds.
QString formatParameterChanges(const ParameterSet& snapshot, const ParameterValues& current);

}  // namespace kestrix
