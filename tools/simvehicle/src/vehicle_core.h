#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

#include "mavlink/encoder.h"
#include "simvehicle/param_table.h"
#include "simvehicle/sim_time.h"
#include "simvehicle/vehicle_config.h"

namespace kestrix::sim {

using FrameOutput = std::function<void(std::span<const std::uint8_t>)>;

// What every part of a simulated vehicle shares: its identity, the clock, its parameters and
// the way out to the ground station.
class VehicleCore {
 public:
  VehicleCore(VehicleConfig config, ParamTable params, FrameOutput out)
      : config(std::move(config)), params(std::move(params)), encoder_(this->config.sysid, this->config.compid),
        out_(std::move(out)) {}

  template <class M>
  void send(const M& message) {
    out_(encoder_.encode(message));
  }

  void send_raw(std::uint32_t msgid, std::uint8_t crc_extra, std::span<const std::uint8_t> payload) {
    out_(encoder_.encode_raw(msgid, crc_extra, payload));
  }

  // Bytes that are no MAVLink frame: ArduPilot writes console text on the same port.
  void send_bytes(std::span<const std::uint8_t> bytes) { out_(bytes); }

  std::uint32_t time_boot_ms() const noexcept {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
  std::uint64_t time_usec() const noexcept { return static_cast<std::uint64_t>(now.count()); }

  // Whether a message with these target fields is meant for this vehicle (0 = broadcast).
  bool addressed_to_us(std::uint8_t target_system, std::uint8_t target_component) const noexcept {
    return (target_system == 0 || target_system == config.sysid) &&
           (target_component == 0 || target_component == config.compid);
  }

  const VehicleConfig config;
  ParamTable params;
  SimTime now{0};

 private:
  mavlink::FrameEncoder encoder_;
  FrameOutput out_;
};

}  // namespace kestrix::sim
