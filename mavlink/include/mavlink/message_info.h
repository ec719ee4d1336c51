#pragma once

#include <cstdint>
#include <string_view>

namespace kestrix::mavlink {

// What the framing needs to know about a message id: the checksum seed and the payload sizes
// (min_length without extension fields, max_length with them).
struct MessageInfo {
  std::uint32_t id;
  std::uint8_t crc_extra;
  std::uint8_t min_length;
  std::uint8_t max_length;
  std::string_view name;
};

}  // namespace kestrix::mavlink
