#pragma once

#include <QString>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace kestrix {

// A small map from parameter name to value that keeps insertion order: setting a known name
// keeps its place, a new one goes last. Equal when the same entries stand in the same order.
template <typename V>
class OrderedMap {
  public:
    using Entry = std::pair<QString, V>;

    void set(const QString& name, V value) {
        if (auto* entry = find(name)) {
            entry->second = std::move(value);
        } else {
            _entries.emplace_back(name, std::move(value));
        }
    }
    void remove(const QString& name) {
        std::erase_if(_entries, [&](const Entry& e) { return e.first == name; });
    }
    std::optional<V> value(const QString& name) const {
        for (const auto& e : _entries) {
            if (e.first == name) return e.second;
        }
        return std::nullopt;
    }
    bool contains(const QString& name) const { return value(name).has_value(); }
    int size() const { return static_cast<int>(_entries.size()); }
    bool isEmpty() const { return _entries.empty(); }
    const std::vector<Entry>& entries() const { return _entries; }
    typename std::vector<Entry>::const_iterator begin() const { return _entries.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return _entries.end(); }

    bool operator==(const OrderedMap&) const = default;

  private:
    Entry* find(const QString& name) {
        auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.first == name; });
        return it == _entries.end() ? nullptr : &*it;
    }
    std::vector<Entry> _entries;
};

}  // namespace kestrix
