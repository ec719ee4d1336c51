#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace kestrix::sim {

// One COMMAND_ACK of a scripted answer, sent `delay` (simulated) after the previous one.
struct ScriptedAck {
  std::uint8_t result = 0;  // MAV_RESULT
  std::uint8_t progress = 0;
  std::chrono::milliseconds delay{0};
};

// A scripted answer replaces the vehicle's own answer to a command: its acks go out in order;
// no acks at all means the vehicle stays silent. When the last ack is ACCEPTED the command
// also takes effect.
using ScriptedAnswer = std::vector<ScriptedAck>;

}  // namespace kestrix::sim
