/*
 * Works out the stage of a simulated reboot from the time since begin() instead of storing it.
 * advance() acts on that stage: it drops the connections once, sends the boot heartbeats and
 * forgets the reboot when it is over. muted() and deaf() report which traffic is lost meanwhile.
 */
#include "restart_behaviour.h"

#include "mavlink/enums.h"
#include "mavlink/messages.h"

namespace kestrix::sim {

using namespace mavlink;
using namespace std::chrono_literals;

namespace {

// All but the heartbeat interval are measured from begin().
constexpr SimDuration kArduCloses = 200ms;
constexpr SimDuration kArduBootHeartbeat = 1200ms;
constexpr SimDuration kArduStandby = 3200ms;
constexpr SimDuration kArduBootInterval = 500ms;
constexpr SimDuration kPx4Acknowledged = 50ms;
constexpr SimDuration kPx4Back = 4s;
// MAV_MODE_FLAG custom mode, stabilise, manual input, as ArduPilot reports while it boots.
constexpr std::uint8_t kArduBootBaseMode = 89;

}  // namespace

// Without realistic mode since_ stays empty, so phase() keeps returning up.
void RestartBehaviour::begin() {
  if (!core_.config.realistic) return;
  since_ = core_.now;
  dropped_ = false;
  next_heartbeat_ = core_.now + kArduBootHeartbeat;
}

// At 1500 ms ArduPilot is booting, while PX4 is still down.
RestartBehaviour::Phase RestartBehaviour::phase() const {
  if (!since_) return Phase::up;
  const SimDuration t = core_.now - *since_;
  if (core_.config.autopilot == Autopilot::px4) {
    return t < kPx4Acknowledged ? Phase::acknowledged : t < kPx4Back ? Phase::down : Phase::up;
  }
  if (t < kArduCloses) return Phase::acknowledged;
  if (t < kArduBootHeartbeat) return Phase::down;
  if (t < kArduStandby) return Phase::booting;
  return Phase::up;
}

void RestartBehaviour::advance() {
  const Phase now = phase();
  if (now == Phase::up) {
    since_.reset();
    return;
  }
  // Booting is tested too, because a large time step can skip the down phase; dropped_ keeps it to
  // one drop.
  if ((now == Phase::down || now == Phase::booting) && !dropped_) {
    dropped_ = true;
    if (drop_) drop_();
  }
  if (now != Phase::booting) return;
  // Catches up after a large step: going from 1100 to 2300 ms sends the heartbeats due at 1200,
  // 1700 and 2200.
  while (next_heartbeat_ <= core_.now) {
    Heartbeat m;
    m.type = core_.config.kind == VehicleKind::plane   ? MavType::FIXED_WING
             : core_.config.kind == VehicleKind::rover ? MavType::GROUND_ROVER
             : core_.config.kind == VehicleKind::sub   ? MavType::SUBMARINE
                                                       : MavType::QUADROTOR;
    m.autopilot = MavAutopilot::ARDUPILOTMEGA;
    m.base_mode = kArduBootBaseMode;
    m.custom_mode = 0;
    m.system_status = MavState::BOOT;
    // Set around the send so that muted() lets this one frame pass.
    sending_ = true;
    core_.send(m);
    sending_ = false;
    next_heartbeat_ += kArduBootInterval;
  }
}

bool RestartBehaviour::muted() const {
  const Phase p = phase();
  return (p == Phase::down || p == Phase::booting) && !sending_;
}

// While booting, frames still get in although the answers are muted.
bool RestartBehaviour::deaf() const { return phase() == Phase::down; }

}  // namespace kestrix::sim
