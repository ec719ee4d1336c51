#include "arming_refusal.h"

#include <array>

namespace kestrix::sim {

std::optional<std::string> ardu_copter_arming_refusal(std::string_view mode, std::size_t mission_items) {
  // The modes whose own rules forbid arming from a ground station.
  static constexpr std::array<std::string_view, 9> kNotArmable{
      "AUTO", "RTL", "LAND", "CIRCLE", "BRAKE", "AUTOTUNE", "SMART_RTL", "FOLLOW", "FLIP"};
  if (mode == "AUTO" && mission_items == 0) return "Arm: Mode requires mission";
  for (std::string_view name : kNotArmable) {
    if (mode == name) return "Arm: " + std::string(mode) + " mode not armable";
  }
  return std::nullopt;
}

}  // namespace kestrix::sim
