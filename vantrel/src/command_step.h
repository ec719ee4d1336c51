#pragma once

#include <array>
#include <cstdint>

#include "mavlink/messages.h"

namespace vantrel {

// One MAVLink command as the core sends it: COMMAND_LONG, or COMMAND_INT for commands that
// carry a position in a frame of their own.
struct CommandStep {
    std::uint16_t command = 0;
    std::array<float, 7> param{};  // COMMAND_LONG param1..7; COMMAND_INT uses param1..4
    bool useInt = false;
    std::uint8_t frame = 0;  // COMMAND_INT
    std::int32_t x = 0;      // COMMAND_INT: degrees * 1e7 in global frames
    std::int32_t y = 0;
    float z = 0;

    kestrix::mavlink::CommandLong toLong(std::uint8_t system, std::uint8_t component, std::uint8_t confirmation) const;
    kestrix::mavlink::CommandInt toInt(std::uint8_t system, std::uint8_t component) const;
};

}  // namespace vantrel
