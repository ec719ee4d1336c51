#pragma once

// The MAVLink checksum: CRC-16/MCRF4XX ("X.25" in the protocol's words), polynomial 0x1021
// reflected, seed 0xFFFF, no final XOR. Table-driven because the parser runs it over every byte.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrix::mavlink {

inline constexpr std::uint16_t kCrcSeed = 0xFFFF;

namespace detail {
inline constexpr std::array<std::uint16_t, 256> kCrcTable = [] {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : static_cast<std::uint16_t>(crc >> 1);
    table[i] = crc;
  }
  return table;
}();
}  // namespace detail

constexpr std::uint16_t crc_accumulate(std::uint8_t byte, std::uint16_t crc) noexcept {
  return static_cast<std::uint16_t>((crc >> 8) ^ detail::kCrcTable[(crc ^ byte) & 0xFF]);
}

constexpr std::uint16_t crc_accumulate(const std::uint8_t* data, std::size_t size, std::uint16_t crc) noexcept {
  for (std::size_t i = 0; i < size; ++i) crc = crc_accumulate(data[i], crc);
  return crc;
}

}  // namespace kestrix::mavlink
