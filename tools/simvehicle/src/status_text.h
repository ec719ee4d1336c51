#pragma once

#include <cstdint>
#include <string_view>

#include "vehicle_core.h"

namespace kestrix::sim {

// Sends STATUSTEXT; a text longer than one message goes out in chunks sharing an id.
class StatusTextSender {
 public:
  explicit StatusTextSender(VehicleCore& core) : core_(core) {}
  void send(std::uint8_t severity, std::string_view text);

 private:
  VehicleCore& core_;
  std::uint16_t next_id_ = 1;
};

}  // namespace kestrix::sim
