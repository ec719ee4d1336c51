#pragma once

#include <functional>
#include <optional>

#include "vehicle_core.h"

namespace kestrix::sim {

// A reboot as the real autopilots go through it, in realistic mode (a plain simulator carries on
// as if nothing happened). ArduPilot closes its TCP connections about 0.2 s after the
// acknowledgement, is silent until about 1.2 s, then sends two heartbeats a second in status
// BOOT (base mode 89) and nothing else until about 3.2 s, when it is up again in STANDBY.
// PX4 is silent for 4 s and then up again.
class RestartBehaviour {
 public:
  using DropConnections = std::function<void()>;

  explicit RestartBehaviour(VehicleCore& core) : core_(core) {}

  void set_drop_connections(DropConnections drop) { drop_ = std::move(drop); }
  // The vehicle acknowledged a reboot now.
  void begin();
  // Moves on to the core's time; sends the boot heartbeats that fall due.
  void advance();
  // Frames out of the vehicle's other parts are dropped (the vehicle is down or booting).
  bool muted() const;
  // Frames to the vehicle are lost (nothing listens).
  bool deaf() const;
  // From the acknowledgement until the vehicle is up again.
  bool restarting() const { return phase() != Phase::up; }
  // Heartbeats of the vehicle's own stream carry this status while set.
  bool sending() const { return sending_; }

 private:
  enum class Phase { up, acknowledged, down, booting };

  Phase phase() const;

  VehicleCore& core_;
  DropConnections drop_;
  std::optional<SimTime> since_;
  bool dropped_ = false;
  bool sending_ = false;
  SimTime next_heartbeat_{0};
};

}  // namespace kestrix::sim
