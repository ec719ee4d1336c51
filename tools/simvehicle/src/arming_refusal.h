#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrix::sim {

// The text with which ArduCopter refuses a ground station's arming in a mode that does not
// allow it ("Arm: AUTO mode not armable"; AUTO without a mission: "Arm: Mode requires
// mission"), or none where it arms. `mission_items` excludes home.
std::optional<std::string> ardu_copter_arming_refusal(std::string_view mode, std::size_t mission_items);

}  // namespace kestrix::sim
