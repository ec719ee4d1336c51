#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

#include "parameters/parameter_type.h"
#include "parameters/parameter_values.h"

namespace kestrix {

// The state of the download that produced a snapshot.
enum class ParameterSyncStatus {
    loading,     // running; every intermediate snapshot and the empty set
    complete,    // the vehicle reported its list finished successfully
    incomplete,  // ended any other way: list failed, idle limit, list request refused
};

// One immutable snapshot of a vehicle's parameters. Copies share their data. The default set
// is the empty one: no values, no types, received 0, total 0, loading.
class ParameterSet {
  public:
    ParameterSet();
    ParameterSet(ParameterValues values, QHash<QString, ParameterType> types, int received, int total,
                 ParameterSyncStatus status);

    // Every value received so far, in the order the names first arrived.
    const ParameterValues& values() const { return _data->values; }
    // The type of each parameter whose record carried one.
    const QHash<QString, ParameterType>& types() const { return _data->types; }
    int received() const { return _data->received; }
    // 0 until the vehicle has announced a count.
    int total() const { return _data->total; }
    ParameterSyncStatus status() const { return _data->status; }

    std::optional<double> operator[](const QString& name) const { return _data->values.value(name); }
    bool has(const QString& name) const { return _data->values.contains(name); }
    // The parameter's type, real32 when the set holds none for it.
    ParameterType typeOf(const QString& name) const {
        return _data->types.value(name, kDefaultParameterType);
    }
    // The value rounded to the nearest integer, halves away from zero; none when absent or not
    // finite.
    std::optional<long long> integer(const QString& name) const;
    // received / total clamped to 0..1; none while total is 0.
    std::optional<double> progress() const;
    // The set with the edits laid over its values (known names in place, new ones appended in
    // the edits' order); types, counts and status unchanged. Empty edits give this very set.
    ParameterSet overlay(const ParameterValues& edits) const;
    // Both are the same snapshot object, not merely equal.
    bool isSameSnapshot(const ParameterSet& other) const { return _data == other._data; }

    bool operator==(const ParameterSet& other) const;

  private:
    struct Data {
        ParameterValues values;
        QHash<QString, ParameterType> types;
        int received = 0;
        int total = 0;
        ParameterSyncStatus status = ParameterSyncStatus::loading;
    };
    explicit ParameterSet(std::shared_ptr<const Data> data) : _data(std::move(data)) {}

    std::shared_ptr<const Data> _data;
};

}  // namespace kestrix
