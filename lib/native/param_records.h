#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "kestrix_core.h"
#include "native/param_type.h"
#include "native/vehicle_id.h"

namespace kestrix {

// One parameter as the vehicle reported it (a list entry, a write echo or an unsolicited
// value).
struct ParamValue {
    VehicleId vehicle;
    QString name;
    // Absent when the record's number names no type.
    std::optional<ParamType> type;
    // Absent for the sentinel 0xFFFF.
    std::optional<int> index;
    // Parameters on the vehicle.
    int count = 0;
    double value = 0.0;

    bool operator==(const ParamValue&) const = default;

    static ParamValue fromNative(const KestrixParamValue& record);
};

// The end of a parameter download; status 0 means complete.
struct ParamListResult {
    VehicleId vehicle;
    std::int32_t status = 0;
    int received = 0;
    int total = 0;

    bool operator==(const ParamListResult&) const = default;

    static ParamListResult fromNative(const KestrixParamListResult& record);
};

// The outcome of one write: status 0 when the vehicle confirmed; value is what it now holds.
struct ParamWriteResult {
    VehicleId vehicle;
    QString name;
    std::int32_t status = 0;
    double value = 0.0;

    bool operator==(const ParamWriteResult&) const = default;

    static ParamWriteResult fromNative(const KestrixParamWriteResult& record);
};

}  // namespace kestrix
