#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "mavlink/frame.h"
#include "mavlink/param_encoding.h"
#include "vehicle_core.h"

namespace kestrix::sim {

// The vehicle's side of the parameter protocol: the whole list on request, paced as an autopilot
// paces it, single reads by name or index, and writes answered with the value now held. PX4
// carries integers bytewise in the float field, ArduPilot converts them.
class ParamServer {
 public:
  explicit ParamServer(VehicleCore& core);

  // Handles PARAM_* frames; false when the frame is not part of this protocol.
  bool receive(const mavlink::Frame& frame);
  void advance(SimDuration elapsed);

  mavlink::ParamEncoding encoding() const noexcept { return encoding_; }
  bool streaming() const noexcept { return next_index_.has_value(); }

  // A value the vehicle changed itself, sent unasked as ArduPilot does (index 65535); false for
  // an unknown name.
  bool announce(std::string_view name, double value);

  // Writes of `name` are kept within [min, max], as an autopilot bounds some parameters.
  void set_range(std::string_view name, double min, double max) { ranges_[std::string(name)] = {min, max}; }

 private:
  void send_value(std::size_t index, bool with_index);
  // PX4's "_HASH_CHECK" that opens its list: a hash of every value, index 65535.
  void send_hash_check();

  VehicleCore& core_;
  mavlink::ParamEncoding encoding_;
  std::optional<std::size_t> next_index_;  // the list download in progress
  double budget_ = 0;                      // values the pace allows to send now
  std::map<std::string, std::pair<double, double>> ranges_;
  // A realistic PX4 answers a write twice, about 10 ms apart.
  std::optional<std::size_t> echo_index_;
  SimTime echo_at_{0};
};

}  // namespace kestrix::sim
