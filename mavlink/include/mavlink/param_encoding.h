#pragma once

#include <cstdint>

namespace kestrix::mavlink {

// How an autopilot carries integer parameters in PARAM_VALUE/PARAM_SET's float field:
// PX4 copies the integer's bytes into the float (bytewise), ArduPilot converts the value (cast).
enum class ParamEncoding { bytewise, cast };

// `type` is a MAV_PARAM_TYPE. 64-bit types do not fit the field and are carried as a cast.
float encode_param_value(ParamEncoding encoding, double value, std::uint8_t type) noexcept;
double decode_param_value(ParamEncoding encoding, float wire, std::uint8_t type) noexcept;

}  // namespace kestrix::mavlink
