#pragma once

// A small ground station for the tests, built on the codec: it talks to a simulated vehicle over
// UDP on loopback and runs the parameter and mission protocols with retries, as a real ground
// station does on a lossy link.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "mavlink/mavlink.h"

namespace kestrix::sim::testing {

class GcsClient {
 public:
  using Clock = std::chrono::steady_clock;

  // Talks to a vehicle listening on 127.0.0.1:port.
  explicit GcsClient(std::uint16_t port, std::uint8_t target_system = 1);

  template <class M>
  void send(const M& m) {
    send_bytes(encoder_.encode(m));
  }

  // Reads frames until `stop` returns true for one or `timeout` passes; true when stopped.
  bool pump(std::chrono::milliseconds timeout, const std::function<bool(const mavlink::Frame&)>& stop);

  template <class M>
  std::optional<M> wait_for(std::chrono::milliseconds timeout, const std::function<bool(const M&)>& match = {}) {
    std::optional<M> found;
    pump(timeout, [&](const mavlink::Frame& f) {
      if (f.msgid != M::kId || f.sysid != target_) return false;
      const M m = *f.decode<M>();
      if (match && !match(m)) return false;
      found = m;
      return true;
    });
    return found;
  }

  struct ParamList {
    std::map<std::string, double> values;  // decoded with the vehicle's encoding
    std::size_t count = 0;                 // as the vehicle announced it
    int re_requests = 0;
  };
  std::optional<ParamList> download_params(mavlink::ParamEncoding encoding, Clock::duration give_up);

  struct MissionTransfer {
    bool ok = false;
    std::vector<mavlink::MissionItemInt> items;
    int retries = 0;
  };
  MissionTransfer download_mission(Clock::duration give_up);
  // True when the vehicle acknowledged the whole list with MAV_MISSION_ACCEPTED.
  MissionTransfer upload_mission(const std::vector<mavlink::MissionItemInt>& items, Clock::duration give_up);

  // How long to wait for an answer before sending again.
  std::chrono::milliseconds retry_timeout{20};

 private:
  void send_bytes(std::span<const std::uint8_t> bytes);

  asio::io_context io_;
  asio::ip::udp::socket socket_;
  asio::ip::udp::endpoint vehicle_;
  std::uint8_t target_;
  mavlink::FrameEncoder encoder_{255, 190};
  mavlink::Parser parser_;
};

}  // namespace kestrix::sim::testing
