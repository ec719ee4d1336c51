#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "mavlink/frame.h"
#include "mavlink/messages.h"
#include "simvehicle/geo.h"
#include "simvehicle/mission_behaviour.h"
#include "vehicle_core.h"

namespace kestrix::sim {

// The vehicle's side of the mission protocol for mission, fence and rally lists: uploads driven
// by the vehicle's item requests with time-outs and retries, downloads served item by item.
// ArduPilot keeps the home position as item 0 of the mission; a download reports the current home
// there, and an empty ArduPilot mission still has that one item.
class MissionServer {
 public:
  struct Events {
    std::function<void()> mission_replaced;          // a new mission list was stored (or cleared)
    std::function<void(std::uint16_t)> set_current;  // the ground station picked the current item
    std::function<GeoPoint()> home;
    std::function<void(std::uint8_t, std::string_view)> warn;  // a status text
  };

  MissionServer(VehicleCore& core, Events events);

  // Handles MISSION_* frames; false when the frame is not part of this protocol.
  bool receive(const mavlink::Frame& frame);
  void advance();

  // The stored mission (type MISSION), as the vehicle flies it.
  std::size_t mission_size() const;
  mavlink::MissionItemInt mission_item(std::size_t seq) const;
  // ArduPilot's mission starts at 1 (0 is home).
  std::uint16_t first_mission_item() const;

  void set_behaviour(const MissionBehaviour& behaviour) {
    behaviour_ = behaviour;
    lost_request_ = false;
  }

  // Item time-out and retries of an upload, as the autopilots use them.
  static constexpr SimDuration kItemTimeout = std::chrono::milliseconds(1500);
  static constexpr int kMaxRetries = 5;
  // ArduPilot's: asks again after this silence, gives up after the longer one without an item.
  static constexpr SimDuration kArduPilotRequestRetry = std::chrono::milliseconds(1000);
  static constexpr SimDuration kArduPilotUploadTimeout = std::chrono::milliseconds(8000);
  static constexpr std::size_t kMaxItems = 10000;

 private:
  struct Upload {
    bool active = false;
    std::uint8_t type = 0;
    std::uint16_t count = 0;
    std::vector<mavlink::MissionItemInt> items;
    std::uint8_t partner_system = 0;
    std::uint8_t partner_component = 0;
    SimTime last_request{0};
    SimTime last_item{0};
    int retries = 0;
  };

  bool home_is_item_zero(std::uint8_t type) const;
  std::size_t count_of(std::uint8_t type) const;
  mavlink::MissionItemInt item_of(std::uint8_t type, std::size_t seq) const;
  std::vector<mavlink::MissionItemInt>* list(std::uint8_t type);
  const std::vector<mavlink::MissionItemInt>* list(std::uint8_t type) const;

  void on_count(const mavlink::Frame& f, const mavlink::MissionCount& m);
  void on_item(const mavlink::Frame& f, const mavlink::MissionItemInt& item);
  void on_request_list(const mavlink::Frame& f, const mavlink::MissionRequestList& m);
  void on_request(const mavlink::Frame& f, std::uint16_t seq, std::uint8_t type, bool as_int);
  void on_clear(const mavlink::Frame& f, const mavlink::MissionClearAll& m);
  void request_next();
  void send_ack(std::uint8_t system, std::uint8_t component, std::uint8_t type, std::uint8_t result);
  void finish_upload();
  void store_item(const mavlink::MissionItemInt& item);

  VehicleCore& core_;
  Events events_;
  std::array<std::vector<mavlink::MissionItemInt>, 3> lists_;  // mission, fence, rally
  Upload upload_;
  MissionBehaviour behaviour_;
  // The last finished upload, to repeat its ack when the ground station missed it.
  std::uint8_t done_type_ = 0;
  std::uint16_t done_count_ = 0;
  bool has_done_ = false;
  bool lost_request_ = false;  // the one request of lose_request_for is gone
};

// MISSION_ITEM (float positions) <-> MISSION_ITEM_INT.
mavlink::MissionItemInt to_int_item(const mavlink::MissionItem& item);
mavlink::MissionItem to_float_item(const mavlink::MissionItemInt& item);
bool is_global_frame(std::uint8_t frame) noexcept;

}  // namespace kestrix::sim
