/*
 * Checks the two ways a parameter value travels in a float field: bytewise, where the float's four
 * bytes hold the integer itself, and cast, where the float holds the number. Values are encoded,
 * compared with the expected wire form, and decoded again.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "mavlink/mavlink.h"

namespace kestrix::mavlink {
namespace {

// Gives the bytes in the host's order; the expected arrays are written low byte first.
std::array<std::uint8_t, 4> bytes_of(float f) { return std::bit_cast<std::array<std::uint8_t, 4>>(f); }

TEST(ParamEncoding, BytewiseCarriesTheIntegerBytes) {
  struct Case {
    std::uint8_t type;
    double value;
    std::array<std::uint8_t, 4> wire;
  };
  // For example, 6001 is 0x1771, so its bytes are 71 17 00 00. Narrow types fill the rest with
  // zeros, even when negative: -2 as INT8 is FE 00 00 00, and decoding needs the type to restore
  // the sign.
  const Case cases[] = {
      {MavParamType::INT32, 6001, {0x71, 0x17, 0, 0}},
      {MavParamType::INT32, -1, {0xFF, 0xFF, 0xFF, 0xFF}},
      {MavParamType::UINT8, 200, {200, 0, 0, 0}},
      {MavParamType::INT8, -2, {0xFE, 0, 0, 0}},
      {MavParamType::UINT16, 65535, {0xFF, 0xFF, 0, 0}},
      {MavParamType::INT16, -300, {0xD4, 0xFE, 0, 0}},
      {MavParamType::UINT32, 4000000000.0, {0x00, 0x28, 0x6B, 0xEE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const float wire = encode_param_value(ParamEncoding::bytewise, c.value, c.type);
    // Bytes are compared, not floats, because the pattern for -1 is a NaN, which never equals
    // itself.
    EXPECT_EQ(bytes_of(wire), c.wire);
    EXPECT_EQ(decode_param_value(ParamEncoding::bytewise, wire, c.type), c.value);
  }
  const float real = encode_param_value(ParamEncoding::bytewise, 0.25, MavParamType::REAL32);
  EXPECT_EQ(real, 0.25f);
  EXPECT_EQ(decode_param_value(ParamEncoding::bytewise, real, MavParamType::REAL32), 0.25);
}

TEST(ParamEncoding, CastConvertsTheValue) {
  EXPECT_EQ(encode_param_value(ParamEncoding::cast, 6001, MavParamType::INT32), 6001.0f);
  EXPECT_EQ(decode_param_value(ParamEncoding::cast, 6001.0f, MavParamType::INT32), 6001.0);
  EXPECT_EQ(decode_param_value(ParamEncoding::cast, -3.0f, MavParamType::INT8), -3.0);
}

// Values stop at the type's limit instead of wrapping: -5 as UINT8 gives 0, not 251.
TEST(ParamEncoding, OutOfRangeIntegersAreClamped) {
  EXPECT_EQ(decode_param_value(ParamEncoding::bytewise,
                               encode_param_value(ParamEncoding::bytewise, 1e12, MavParamType::INT32),
                               MavParamType::INT32),
            2147483647.0);
  EXPECT_EQ(decode_param_value(ParamEncoding::bytewise,
                               encode_param_value(ParamEncoding::bytewise, -5, MavParamType::UINT8),
                               MavParamType::UINT8),
            0.0);
}

}  // namespace
}  // namespace kestrix::mavlink
