/*
 * Holds a parameter set as one shared block of constant data. A changed set is a new block, so
 * sets sharing the old one are unaffected.
 */
#include "parameters/parameter_set.h"

#include <algorithm>
#include <cmath>

namespace kestrix {

// Even an empty set owns a block, because the methods dereference _data unchecked.
ParameterSet::ParameterSet() : _data(std::make_shared<const Data>()) {}

ParameterSet::ParameterSet(ParameterValues values, QHash<QString, ParameterType> types, int received,
                           int total, ParameterSyncStatus status)
    : _data(
          std::make_shared<const Data>(Data{std::move(values), std::move(types), received, total, status})) {}

// Rounds to the nearest integer, halves away from zero: 2.5 gives 3. Missing, infinite and NaN
// values give none.
std::optional<long long> ParameterSet::integer(const QString& name) const {
    const auto value = _data->values.value(name);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return std::llround(*value);
}

std::optional<double> ParameterSet::progress() const {
    if (_data->total == 0) return std::nullopt;
    // Clamped because received may exceed total: 12 of 10 gives 1.0.
    return std::clamp(static_cast<double>(_data->received) / _data->total, 0.0, 1.0);
}

ParameterSet ParameterSet::overlay(const ParameterValues& edits) const {
    if (edits.isEmpty()) return *this;
    // Only the values change; types, counts and status carry over.
    Data data = *_data;
    for (const auto& [name, value] : edits) data.values.set(name, value);
    return ParameterSet(std::make_shared<const Data>(std::move(data)));
}

bool ParameterSet::operator==(const ParameterSet& other) const {
    if (_data == other._data) return true;
    return _data->received == other._data->received && _data->total == other._data->total &&
           _data->status == other._data->status && _data->values == other._data->values &&
           _data->types == other._data->types;
}

}  // namespace kestrix
