/*
 * Turns COMMAND_LONG and COMMAND_INT frames into one common Command, then either carries it out or
 * plays back a scripted answer. receive() decodes the frame and calls handle(), which looks for a
 * script first; without one, execute() passes the work to the flight model, streams, telemetry or
 * actuators, and its result leaves through ack(). Scripted acks wait in pending_ until advance()
 * finds them due, so advance() has to be called as simulated time moves on. record() stands apart
 * from this path: it fills the received() list and answers nothing.
 */
#include "command_handler.h"

#include <climits>
#include <cmath>

#include "mavlink/enums.h"
#include "mavlink/messages.h"
#include "mavlink/px4_modes.h"
#include "mission_server.h"

namespace kestrix::sim {

using namespace mavlink;

namespace {
// Forced arm and disarm, as both autopilots define them.
constexpr float kForceArm = 2989.0f;
constexpr float kForceDisarm = 21196.0f;

// Frames whose altitude counts from home. The terrain frames are among them, so the ground is
// treated as flat at home height.
bool relative_frame(std::uint8_t frame) {
  return frame == MavFrame::GLOBAL_RELATIVE_ALT || frame == MavFrame::GLOBAL_RELATIVE_ALT_INT ||
         frame == MavFrame::GLOBAL_TERRAIN_ALT || frame == MavFrame::GLOBAL_TERRAIN_ALT_INT;
}
}  // namespace

CommandHandler::CommandHandler(VehicleCore& core, FlightModel& flight, Telemetry& telemetry, TelemetryStreams& streams,
                               MotorTest& motors)
    : core_(core),
      flight_(flight),
      telemetry_(telemetry),
      streams_(streams),
      actuators_(core, flight, motors),
      autotune_(core, flight) {}

void CommandHandler::record(const Frame& f) {
  if (f.msgid == CommandLong::kId) {
    const auto m = *f.decode<CommandLong>();
    if (!core_.addressed_to_us(m.target_system, m.target_component)) return;
    received_.push_back(ReceivedCommand{m.command, false, {m.param1, m.param2, m.param3, m.param4, m.param5, m.param6, m.param7},
                                        0, 0, 0, m.confirmation, m.target_system, m.target_component, f.sysid, f.compid});
  } else if (f.msgid == CommandInt::kId) {
    const auto m = *f.decode<CommandInt>();
    if (!core_.addressed_to_us(m.target_system, m.target_component)) return;
    // x and y are stored twice because a float cannot hold them exactly: 473977418 becomes
    // 473977408 in params, while the integer fields keep every digit.
    received_.push_back(ReceivedCommand{m.command, true,
                                        {m.param1, m.param2, m.param3, m.param4, static_cast<float>(m.x),
                                         static_cast<float>(m.y), m.z},
                                        m.x, m.y, m.frame, 0, m.target_system, m.target_component, f.sysid, f.compid});
  }
}

bool CommandHandler::receive(const Frame& f) {
  Command c;
  c.from_system = f.sysid;
  c.from_component = f.compid;
  if (f.msgid == CommandLong::kId) {
    const auto m = *f.decode<CommandLong>();
    // True means the message type is taken, even when the command is meant for another vehicle and
    // nothing is done.
    if (!core_.addressed_to_us(m.target_system, m.target_component)) return true;
    c.id = m.command;
    c.param = {m.param1, m.param2, m.param3, m.param4};
    c.lat = m.param5;
    c.lon = m.param6;
    c.z = m.param7;
    // COMMAND_LONG carries no frame, so its altitude is read as above sea level and
    // altitude_amsl() adds no home height.
    c.frame = MavFrame::GLOBAL;
  } else if (f.msgid == CommandInt::kId) {
    const auto m = *f.decode<CommandInt>();
    if (!core_.addressed_to_us(m.target_system, m.target_component)) return true;
    c.id = m.command;
    c.param = {m.param1, m.param2, m.param3, m.param4};
    // Only global frames hold degrees times 1e7, so 473977418 becomes 47.3977418; in other frames
    // the integers pass through unscaled.
    const bool global = is_global_frame(m.frame);
    // INT32_MAX marks an unused coordinate.
    c.lat = m.x == INT32_MAX ? NAN : global ? m.x / 1e7 : m.x;
    c.lon = m.y == INT32_MAX ? NAN : global ? m.y / 1e7 : m.y;
    c.z = m.z;
    c.frame = m.frame;
  } else {
    return false;
  }
  handle(c);
  return true;
}

void CommandHandler::handle(const Command& c) {
  const auto script = scripts_.find(c.id);
  if (script == scripts_.end()) {
    if (c.id == MavCmd::DO_AUTOTUNE_ENABLE && core_.config.autopilot == Autopilot::px4) {
      const auto answer = autotune_.request(c.param[0]);  // answers carry the progress
      ack(c, answer.result, answer.progress);
      return;
    }
    // This check sits here and not in execute() because the ack has to leave before the status
    // text. A forced arm skips it, and so does a scripted ACCEPTED, which calls execute()
    // directly.
    if (c.id == MavCmd::COMPONENT_ARM_DISARM && c.param[0] >= 0.5f && c.param[1] != kForceArm) {
      // As ArduCopter does: the failure first, then its reason as a critical status text.
      if (const auto refusal = flight_.arming_refusal()) {
        ack(c, MavResult::FAILED);
        flight_.announce(MavSeverity::CRITICAL, *refusal);
        return;
      }
    }
    ack(c, execute(c));
    return;
  }
  // Delays add up, each counting from the ack before it: 100, 200 and 300 ms fall due after 100,
  // 300 and 600 ms.
  SimTime due = core_.now;
  const ScriptedAnswer& answer = script->second;
  for (std::size_t i = 0; i < answer.size(); ++i) {
    due += std::chrono::duration_cast<SimDuration>(answer[i].delay);
    // Only a final ACCEPTED carries the command out; intermediate acks and a final refusal leave
    // the vehicle as it was. An empty script queues nothing, so the command gets no ack and has no
    // effect.
    const bool last = i + 1 == answer.size();
    pending_.push_back(Pending{due, answer[i], last && answer[i].result == MavResult::ACCEPTED, c});
  }
  advance();
}

// Looks only at the front entry, so a short script queued behind a long one waits until the long
// one has gone out.
void CommandHandler::advance() {
  // Scripted acks go out in order; each waits for its own time.
  while (!pending_.empty() && pending_.front().due <= core_.now) {
    const Pending p = pending_.front();
    pending_.pop_front();
    // The result of execute() is dropped: the sender gets the scripted result even if the vehicle
    // refused.
    if (p.take_effect) execute(p.command);
    ack(p.command, p.ack.result, p.ack.progress);
  }
}

void CommandHandler::ack(const Command& c, std::uint8_t result, std::uint8_t progress) {
  // kNoAnswer is a marker for silence, not a result to send; the sender then sees no ack at all.
  if (result == ActuatorTestBehaviour::kNoAnswer) return;
  CommandAck a;
  a.command = c.id;
  a.result = result;
  a.progress = progress;
  a.target_system = c.from_system;
  a.target_component = c.from_component;
  core_.send(a);
}

// NaN means no altitude was given and is passed on for the flight model to deal with. With home at
// 488 m, 20 m becomes 508 m in a relative frame and stays 20 m in an absolute one.
double CommandHandler::altitude_amsl(const Command& c, float alt) const {
  if (!std::isfinite(alt)) return NAN;
  return relative_frame(c.frame) ? flight_.home().alt + alt : alt;
}

std::uint8_t CommandHandler::execute(const Command& c) {
  const bool px4 = core_.config.autopilot == Autopilot::px4;
  switch (c.id) {
    case MavCmd::COMPONENT_ARM_DISARM:
      // Force needs the exact number for its own direction; with another value in param2 this is
      // an ordinary request.
      return c.param[0] >= 0.5f ? flight_.arm(c.param[1] == kForceArm) : flight_.disarm(c.param[1] == kForceDisarm);

    case MavCmd::DO_SET_MODE: {
      // Without this flag the other parameters do not hold an autopilot-specific mode, so there is
      // nothing to switch to.
      if ((static_cast<int>(c.param[0]) & MavModeFlag::CUSTOM_MODE_ENABLED) == 0) return MavResult::UNSUPPORTED;
      const std::uint32_t mode = px4 ? px4_custom_mode(static_cast<std::uint8_t>(c.param[1]), static_cast<std::uint8_t>(c.param[2]))
                                     : static_cast<std::uint32_t>(c.param[1]);
      if (flight_.set_mode(mode)) return MavResult::ACCEPTED;
      return px4 ? MavResult::DENIED : MavResult::FAILED;
    }

    case MavCmd::NAV_TAKEOFF:
      // PX4 takes an altitude above sea level, ArduPilot one above home.
      return flight_.takeoff(px4 ? altitude_amsl(c, c.z)
                                 : (std::isfinite(c.z) ? flight_.home().alt + c.z : NAN));

    case MavCmd::NAV_LAND:
      return flight_.land();

    case MavCmd::NAV_RETURN_TO_LAUNCH:
      return flight_.return_home();

    case MavCmd::DO_REPOSITION: {
      if (std::isfinite(c.param[0]) && c.param[0] > 0) flight_.change_speed(c.param[0]);
      const bool change_mode = (static_cast<int>(c.param[1]) & MavDoRepositionFlags::CHANGE_MODE) != 0;
      return flight_.reposition(GeoPoint{c.lat, c.lon, altitude_amsl(c, c.z)}, change_mode);
    }

    case MavCmd::DO_CHANGE_ALTITUDE: {
      // This command names its altitude frame in param2, so a copy with that frame is converted:
      // 30 m relative to a home at 488 m gives 518 m.
      Command in_frame = c;
      in_frame.frame = static_cast<std::uint8_t>(c.param[1]);
      return flight_.change_altitude(altitude_amsl(in_frame, c.param[0]));
    }

    case MavCmd::DO_CHANGE_SPEED:
      return flight_.change_speed(c.param[1]);

    case MavCmd::MISSION_START:
      // A negative or NaN index becomes 0 before the cast, which would be undefined for it.
      // start_mission() replaces an index outside the mission with the first item.
      return flight_.start_mission(static_cast<std::uint16_t>(std::max(0.0f, c.param[0])));

    case MavCmd::DO_PAUSE_CONTINUE:
      return flight_.pause_mission(c.param[0] < 0.5f);

    case MavCmd::DO_SET_MISSION_CURRENT:
      flight_.set_mission_current(static_cast<std::uint16_t>(std::max(0.0f, c.param[0])));
      return MavResult::ACCEPTED;

    case MavCmd::SET_MESSAGE_INTERVAL:
      return streams_.set_message_interval(static_cast<std::uint32_t>(c.param[0]), c.param[1]);

    case MavCmd::GET_MESSAGE_INTERVAL: {
      MessageInterval m;
      m.message_id = static_cast<std::uint16_t>(c.param[0]);
      m.interval_us = streams_.message_interval_us(m.message_id);
      // The reply leaves before the ack, which handle() sends once this returns.
      core_.send(m);
      return MavResult::ACCEPTED;
    }

    case MavCmd::REQUEST_MESSAGE:
      return telemetry_.send(static_cast<std::uint32_t>(c.param[0])) ? MavResult::ACCEPTED : MavResult::DENIED;

    case MavCmd::REQUEST_AUTOPILOT_CAPABILITIES:
      telemetry_.send(AutopilotVersion::kId);
      return MavResult::ACCEPTED;

    case MavCmd::PREFLIGHT_REBOOT_SHUTDOWN:
      if (flight_.armed()) return MavResult::DENIED;
      // ArduPilot runs a scheduled ESC calibration at the start-up and clears the request.
      if (core_.config.autopilot == Autopilot::ardupilot && static_cast<int>(c.param[0]) == 1 &&
          core_.params.get_or("ESC_CALIBRATION", 0) == 3) {
        core_.params.set("ESC_CALIBRATION", 0);
      }
      if (on_reboot_) on_reboot_();
      return MavResult::ACCEPTED;

    case MavCmd::PREFLIGHT_STORAGE:
      return flight_.armed() ? MavResult::DENIED : MavResult::ACCEPTED;

    // The actuator tests get what is not listed above, and no value from them means they do not
    // know the command either. The fifth parameter travels in lat.
    default: {
      const float params[5] = {c.param[0], c.param[1], c.param[2], c.param[3], static_cast<float>(c.lat)};
      return actuators_.handle(c.id, params).value_or(MavResult::UNSUPPORTED);
    }
  }
}

}  // namespace kestrix::sim
