/*
 * Converts the core's three parameter records field by field. Statuses stay raw numbers here and
 * become success flags only in the parameter models.
 */
#include "native/param_records.h"

#include "native/char_array.h"

namespace kestrix {

namespace {
constexpr std::uint16_t kNoIndex = 0xFFFF;
}  // namespace

ParamValue ParamValue::fromNative(const KestrixParamValue& record) {
    ParamValue value;
    value.vehicle = VehicleId::fromNative(record.vehicle);
    value.name = readCharArray(record.name);
    // An unknown number, such as 11, only leaves the type empty; the name and value are still
    // delivered.
    value.type = paramTypeFromAbi(record.type);
    // Index 0 is a real position and is kept; only 65535 leaves the field empty.
    if (record.index != kNoIndex) value.index = record.index;
    value.count = record.count;
    value.value = record.value;
    return value;
}

ParamListResult ParamListResult::fromNative(const KestrixParamListResult& record) {
    return ParamListResult{VehicleId::fromNative(record.vehicle), record.status, record.received,
                           record.total};
}

ParamWriteResult ParamWriteResult::fromNative(const KestrixParamWriteResult& record) {
    return ParamWriteResult{VehicleId::fromNative(record.vehicle), readCharArray(record.name), record.status,
                            record.value};
}

}  // namespace kestrix
