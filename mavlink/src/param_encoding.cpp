#include "mavlink/param_encoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "mavlink/enums.h"

namespace kestrix::mavlink {

namespace {

// Rounds and clamps into T's range, so an out-of-range value cannot invoke undefined behaviour.
template <class T>
T to_integer(double value) noexcept {
  if (std::isnan(value)) return 0;
  const double clamped = std::clamp(std::round(value), static_cast<double>(std::numeric_limits<T>::min()),
                                    static_cast<double>(std::numeric_limits<T>::max()));
  return static_cast<T>(clamped);
}

template <class T>
float pack(double value) noexcept {
  const T v = to_integer<T>(value);
  std::uint8_t bytes[4] = {};
  std::memcpy(bytes, &v, sizeof(T));  // little-endian hosts: the value's low bytes come first
  return std::bit_cast<float>(bytes);
}

template <class T>
double unpack(float wire) noexcept {
  const auto bytes = std::bit_cast<std::array<std::uint8_t, 4>>(wire);
  T v;
  std::memcpy(&v, bytes.data(), sizeof(T));
  return static_cast<double>(v);
}

}  // namespace

float encode_param_value(ParamEncoding encoding, double value, std::uint8_t type) noexcept {
  if (encoding == ParamEncoding::bytewise) {
    switch (type) {
      case MavParamType::UINT8: return pack<std::uint8_t>(value);
      case MavParamType::INT8: return pack<std::int8_t>(value);
      case MavParamType::UINT16: return pack<std::uint16_t>(value);
      case MavParamType::INT16: return pack<std::int16_t>(value);
      case MavParamType::UINT32: return pack<std::uint32_t>(value);
      case MavParamType::INT32: return pack<std::int32_t>(value);
      default: break;
    }
  }
  return static_cast<float>(value);
}

double decode_param_value(ParamEncoding encoding, float wire, std::uint8_t type) noexcept {
  if (encoding == ParamEncoding::bytewise) {
    switch (type) {
      case MavParamType::UINT8: return unpack<std::uint8_t>(wire);
      case MavParamType::INT8: return unpack<std::int8_t>(wire);
      case MavParamType::UINT16: return unpack<std::uint16_t>(wire);
      case MavParamType::INT16: return unpack<std::int16_t>(wire);
      case MavParamType::UINT32: return unpack<std::uint32_t>(wire);
      case MavParamType::INT32: return unpack<std::int32_t>(wire);
      default: break;
    }
  }
  return static_cast<double>(wire);
}

}  // namespace kestrix::mavlink
