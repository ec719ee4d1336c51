#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <deque>
#include <span>

#include "mavlink/frame.h"
#include "mavlink/messages.h"
#include "vehicle_core.h"

namespace kestrix::sim {

// PX4-style events: each EVENT gets the next sequence number and is kept in a short history,
// from which REQUEST_EVENT is answered (RESPONSE_EVENT_ERROR once it has been dropped). PX4
// vehicles announce their latest sequence with CURRENT_EVENT_SEQUENCE once a second. A test
// can leave events unsent to open a gap.
class EventServer {
 public:
  static constexpr std::size_t kHistory = 32;

  explicit EventServer(VehicleCore& core) : core_(core) {}

  // Handles REQUEST_EVENT; false for other messages.
  bool receive(const mavlink::Frame& frame);
  void advance();

  // Numbers and sends an event; returns its sequence number.
  std::uint16_t send(std::uint32_t id, std::span<const std::uint8_t> arguments, std::uint8_t log_levels);
  // The next `count` events are numbered and kept but not sent.
  void withhold(std::size_t count) { withhold_ = count; }

 private:
  VehicleCore& core_;
  std::uint16_t next_ = 0;
  std::size_t withhold_ = 0;
  std::deque<mavlink::Event> history_;  // oldest first
  SimTime last_announce_{-1};
  bool sent_any_ = false;
};

// The PX4 arming-check summary and health summary events as the ground station decodes them.
std::array<std::uint8_t, 40> arming_summary_arguments(std::uint32_t errors, std::uint32_t warnings,
                                                      std::uint32_t can_arm_modes);
std::array<std::uint8_t, 40> health_summary_arguments(std::uint32_t errors, std::uint32_t warnings);

}  // namespace kestrix::sim
