#pragma once

// Drives one Vehicle in-process with stepped time: the test plays the ground station by
// sending messages and reading what the vehicle sent, no sockets involved.

#include <chrono>
#include <vector>

#include "mavlink/mavlink.h"
#include "simvehicle/vehicle.h"

namespace kestrix::sim::testing {

inline VehicleConfig config_of(Autopilot autopilot, VehicleKind kind = VehicleKind::copter) {
  VehicleConfig c;
  c.autopilot = autopilot;
  c.kind = kind;
  return c;
}

class VehicleHarness {
 public:
  explicit VehicleHarness(VehicleConfig config = {})
      : vehicle_(std::move(config), [this](std::span<const std::uint8_t> frame) {
          sent_.emplace_back(frame.begin(), frame.end());
        }) {}

  Vehicle& vehicle() { return vehicle_; }
  VehicleSnapshot snapshot() const { return vehicle_.snapshot(); }

  template <class M>
  void send(const M& m) {
    const auto bytes = gcs_.encode(m);
    mavlink::Parser parser;
    parser.feed(bytes, [&](const mavlink::Frame& f) { vehicle_.receive(f); });
  }

  // A COMMAND_LONG from the ground station to the vehicle's autopilot.
  void command(std::uint16_t id, std::array<float, 7> params = {}) {
    mavlink::CommandLong c;
    c.command = id;
    c.param1 = params[0];
    c.param2 = params[1];
    c.param3 = params[2];
    c.param4 = params[3];
    c.param5 = params[4];
    c.param6 = params[5];
    c.param7 = params[6];
    c.target_system = vehicle_.config().sysid;
    c.target_component = 1;
    send(c);
  }

  // Moves time on in steps, as the simulator does.
  void run(std::chrono::milliseconds duration, std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
    const SimTime end = vehicle_.now() + duration;
    while (vehicle_.now() < end) vehicle_.advance(std::min(end, vehicle_.now() + step));
  }

  // Runs until `done` holds or `limit` passes; true when it held.
  template <class Pred>
  bool run_until(Pred done, std::chrono::milliseconds limit) {
    const SimTime end = vehicle_.now() + limit;
    while (vehicle_.now() < end) {
      if (done()) return true;
      vehicle_.advance(vehicle_.now() + std::chrono::milliseconds(20));
    }
    return done();
  }

  // Every message of type M the vehicle sent since the last clear().
  template <class M>
  std::vector<M> sent() const {
    std::vector<M> out;
    for (const auto& bytes : sent_) {
      // One frame each: a frame of an id the codec lacks must not hold up the next one.
      mavlink::Parser parser;
      parser.feed(bytes, [&](const mavlink::Frame& f) {
        if (auto m = f.decode<M>()) out.push_back(*m);
      });
    }
    return out;
  }

  template <class M>
  std::optional<M> last() const {
    auto all = sent<M>();
    if (all.empty()) return std::nullopt;
    return all.back();
  }

  std::vector<std::uint8_t> acks_for(std::uint16_t command) const {
    std::vector<std::uint8_t> results;
    for (const auto& a : sent<mavlink::CommandAck>()) {
      if (a.command == command) results.push_back(a.result);
    }
    return results;
  }

  // Every frame the vehicle sent since the last clear(), as bytes.
  const std::vector<std::vector<std::uint8_t>>& raw() const { return sent_; }

  void clear() { sent_.clear(); }

 private:
  std::vector<std::vector<std::uint8_t>> sent_;
  Vehicle vehicle_;
  mavlink::FrameEncoder gcs_{255, 190};
};

}  // namespace kestrix::sim::testing
