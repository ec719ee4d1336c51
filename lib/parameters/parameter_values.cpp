/*
 * Keeps a list of entries in arrival order beside a hash from name to list position, so lookups
 * need no scan and iteration order stays stable.
 */
#include "parameters/parameter_values.h"

namespace kestrix {

// Goes through set, so a repeated name keeps its first place but takes its last value: A=1, B=2,
// A=3 gives A=3, B=2.
ParameterValues::ParameterValues(std::initializer_list<Entry> entries) {
    for (const auto& [name, value] : entries) set(name, value);
}

void ParameterValues::set(const QString& name, double value) {
    const auto it = _index.constFind(name);
    if (it != _index.constEnd()) {
        _entries[static_cast<std::size_t>(*it)].second = value;
        return;
    }
    // The position must be taken before the append, while the size is still the new entry's index.
    _index.insert(name, static_cast<int>(_entries.size()));
    _entries.emplace_back(name, value);
}

std::optional<double> ParameterValues::value(const QString& name) const {
    const auto it = _index.constFind(name);
    if (it == _index.constEnd()) return std::nullopt;
    return _entries[static_cast<std::size_t>(*it)].second;
}

bool ParameterValues::operator==(const ParameterValues& other) const {
    if (_entries.size() != other._entries.size()) return false;
    // Names are unique and the sizes match, so checking one direction is enough.
    for (const auto& [name, value] : _entries) {
        const auto theirs = other.value(name);
        // NaN equals NaN here, so a snapshot always equals its own copy.
        if (!theirs || !(*theirs == value || (*theirs != *theirs && value != value))) return false;
    }
    return true;
}

}  // namespace kestrix
