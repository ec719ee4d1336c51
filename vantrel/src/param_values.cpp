/*
 * Converts parameter values between MAVLink's float field and the double that callers see. The
 * encoding is chosen per vehicle by paramEncodingOf, then passed to paramValueRecord, which
 * decodes the value and fills the public record.
 */
#include "param_values.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <string>

#include "core_error.h"
#include "mavlink/enums.h"
#include "mavlink/text.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {

// Goes through the shortest decimal text that identifies the float, so 0.1f becomes 0.1 and not
// 0.10000000149 as a plain cast would give.
double widen(float value) {
    if (!std::isfinite(value)) {
        return static_cast<double>(value);
    }
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double wide = 0;
    if (written.ec != std::errc() || std::from_chars(text, written.ptr, wide).ec != std::errc()) {
        return static_cast<double>(value);
    }
    return wide;
}

// Only integer types up to 32 bits have their bytes laid into the float; other types are read as a
// number.
bool carriedBytewise(mav::ParamEncoding encoding, std::uint8_t type) {
    return encoding == mav::ParamEncoding::bytewise && type >= mav::MavParamType::UINT8 &&
           type <= mav::MavParamType::INT32;
}

}  // namespace

// Reported capabilities outrank the autopilot type, and bytewise wins if both bits are set. With
// neither bit, or no capabilities yet, PX4 means bytewise and the rest cast.
mav::ParamEncoding paramEncodingOf(std::uint8_t mavAutopilot, std::optional<std::uint64_t> capabilities) {
    if (capabilities) {
        if ((*capabilities & mav::MavProtocolCapability::PARAM_ENCODE_BYTEWISE) != 0) {
            return mav::ParamEncoding::bytewise;
        }
        if ((*capabilities & mav::MavProtocolCapability::PARAM_ENCODE_C_CAST) != 0) {
            return mav::ParamEncoding::cast;
        }
    }
    return mavAutopilot == mav::MavAutopilot::PX4 ? mav::ParamEncoding::bytewise : mav::ParamEncoding::cast;
}

double decodeParamValue(mav::ParamEncoding encoding, float wire, std::uint8_t type) {
    if (carriedBytewise(encoding, type)) {
        return mav::decode_param_value(encoding, wire, type);
    }
    return widen(wire);
}

void checkParamValue(double value, std::int32_t type) {
    const bool integer = type >= mav::MavParamType::UINT8 && type <= mav::MavParamType::INT64;
    // NaN and infinity have no integer form; for float types they pass.
    if (integer && !std::isfinite(value)) {
        fail(KESTRIX_ERR_INVALID_ARGUMENT,
             "parameter value must be a finite number for integer type " + std::to_string(type));
    }
}

// Cuts the name to leave room for a terminating zero and clears the rest, so no old bytes remain
// in the field.
void copyParamName(char (&field)[KESTRIX_PARAM_NAME_SIZE], std::string_view name) {
    const std::size_t length = std::min(name.size(), sizeof field - 1);
    std::memcpy(field, name.data(), length);
    std::memset(field + length, 0, sizeof field - length);
}

KestrixParamValue paramValueRecord(const KestrixVehicleId& vehicle, const mav::ParamValue& message,
                                   mav::ParamEncoding encoding) {
    KestrixParamValue record{};
    record.vehicle = vehicle;
    copyParamName(record.name, mav::text_view(message.param_id));
    record.type = message.param_type;
    record.index = message.param_index;
    record.count = message.param_count;
    record.value = decodeParamValue(encoding, message.param_value, message.param_type);
    return record;
}

}  // namespace vantrel
