#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kestrix_core.h"
#include "mavlink/messages.h"
#include "mavlink/param_encoding.h"

namespace vantrel {

// How a vehicle carries integer parameters in the float field of PARAM_VALUE and PARAM_SET: as
// its AUTOPILOT_VERSION says when we have it, otherwise as its autopilot does (PX4 copies the
// bytes, ArduPilot and others convert the number).
kestrix::mavlink::ParamEncoding paramEncodingOf(std::uint8_t mavAutopilot,
                                                std::optional<std::uint64_t> capabilities);

// The value a PARAM_VALUE's float field stands for. A real travels as a 32-bit float; it is
// widened to the 64-bit number with the float's shortest decimal form, so 1000.002 reads 1000.002
// and not 1000.0020141601562.
double decodeParamValue(kestrix::mavlink::ParamEncoding encoding, float wire, std::uint8_t type);

// The record of a PARAM_VALUE.
KestrixParamValue paramValueRecord(const KestrixVehicleId& vehicle,
                                   const kestrix::mavlink::ParamValue& message,
                                   kestrix::mavlink::ParamEncoding encoding);

// Throws CoreError (status 1) for a value an integer type cannot hold at all (not a number).
void checkParamValue(double value, std::int32_t type);

// A parameter name into a record's 17-byte field: at most 16 bytes and a NUL.
void copyParamName(char (&field)[KESTRIX_PARAM_NAME_SIZE], std::string_view name);

}  // namespace vantrel
