#pragma once

// PX4 packs its flight mode into HEARTBEAT.custom_mode: main mode in byte 2, sub mode in byte 3.

#include <cstdint>

namespace kestrix::mavlink {

struct Px4MainMode {
  enum Value : std::uint8_t {
    MANUAL = 1,
    ALTCTL = 2,
    POSCTL = 3,
    AUTO = 4,
    ACRO = 5,
    OFFBOARD = 6,
    STABILIZED = 7,
    RATTITUDE = 8,
    SIMPLE = 9,
    TERMINATION = 10,
  };
};

struct Px4AutoSubMode {
  enum Value : std::uint8_t {
    READY = 1,
    TAKEOFF = 2,
    LOITER = 3,
    MISSION = 4,
    RTL = 5,
    LAND = 6,
    FOLLOW_TARGET = 8,
    PRECLAND = 9,
    VTOL_TAKEOFF = 10,
  };
};

struct Px4PosctlSubMode {
  enum Value : std::uint8_t {
    POSCTL = 0,
    ORBIT = 1,
    SLOW = 2,
  };
};

constexpr std::uint32_t px4_custom_mode(std::uint8_t main_mode, std::uint8_t sub_mode = 0) noexcept {
  return (std::uint32_t(main_mode) << 16) | (std::uint32_t(sub_mode) << 24);
}
constexpr std::uint8_t px4_main_mode(std::uint32_t custom_mode) noexcept {
  return static_cast<std::uint8_t>((custom_mode >> 16) & 0xFF);
}
constexpr std::uint8_t px4_sub_mode(std::uint32_t custom_mode) noexcept {
  return static_cast<std::uint8_t>((custom_mode >> 24) & 0xFF);
}

}  // namespace kestrix::mavlink
