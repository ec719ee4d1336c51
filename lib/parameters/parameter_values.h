#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace kestrix {

// Parameter values by name in the order the names first arrived. Setting a known name
// replaces its value in place; a new name is appended. Equal when both hold the same names
// with the same values, whatever the order.
class ParameterValues {
  public:
    using Entry = std::pair<QString, double>;

    ParameterValues() = default;
    ParameterValues(std::initializer_list<Entry> entries);

    void set(const QString& name, double value);
    std::optional<double> value(const QString& name) const;
    bool contains(const QString& name) const { return _index.contains(name); }
    int size() const { return static_cast<int>(_entries.size()); }
    bool isEmpty() const { return _entries.empty(); }
    const std::vector<Entry>& entries() const { return _entries; }
    std::vector<Entry>::const_iterator begin() const { return _entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return _entries.end(); }

    bool operator==(const ParameterValues& other) const;

  private:
    std::vector<Entry> _entries;
    QHash<QString, int> _index;
};

}  // namespace kestrix
