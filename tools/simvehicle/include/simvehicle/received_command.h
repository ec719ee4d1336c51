#pragma once

#include <array>
#include <cstdint>

namespace kestrix::sim {

// A COMMAND_LONG or COMMAND_INT as it reached the vehicle, for tests that check what a ground
// station sent.
struct ReceivedCommand {
  std::uint16_t command = 0;
  bool is_int = false;                 // COMMAND_INT
  std::array<float, 7> param{};        // param1..7; for COMMAND_INT param5..7 are x, y (as sent) and z
  std::int32_t x = 0;                  // COMMAND_INT only
  std::int32_t y = 0;
  std::uint8_t frame = 0;              // COMMAND_INT only
  std::uint8_t confirmation = 0;       // COMMAND_LONG only
  std::uint8_t target_system = 0;
  std::uint8_t target_component = 0;
  std::uint8_t from_system = 0;
  std::uint8_t from_component = 0;
};

}  // namespace kestrix::sim
