/*
 * Runs one simulated sensor calibration at a time as a state machine whose state is run_. receive
 * picks out the messages addressed to this vehicle, lets the realistic rules answer first and
 * hands the rest to on_command, which refuses, cancels or starts a run. advance turns the passing
 * of core_.now into steps, and step sends the current run's texts, requests, reports and closing
 * answer. stop brings it back to idle, which a new run requires.
 */
#include "calibration_server.h"

#include <array>
#include <string_view>

#include "mavlink/enums.h"
#include "mavlink/messages.h"

namespace kestrix::sim {

using namespace mavlink;

namespace {

// The order in which positions are asked for. position_ indexes this table and kPlacements alike,
// so the two must keep the same order.
constexpr std::array<std::uint32_t, 6> kPositions{AccelcalVehiclePos::LEVEL,    AccelcalVehiclePos::LEFT,
                                                  AccelcalVehiclePos::RIGHT,    AccelcalVehiclePos::NOSEDOWN,
                                                  AccelcalVehiclePos::NOSEUP,   AccelcalVehiclePos::BACK};
constexpr std::array<std::string_view, 6> kPlacements{"level", "on its LEFT side", "on its RIGHT side",
                                                      "nose DOWN", "nose UP", "on its BACK"};
constexpr std::array<std::string_view, 6> kPx4Sides{"down", "up", "front", "back", "left", "right"};

// An all-zero PREFLIGHT_CALIBRATION is the cancel request. A NaN parameter compares unequal to 0,
// so such a command does not count as one.
bool all_zero(const CommandLong& m) {
  return m.param1 == 0 && m.param2 == 0 && m.param3 == 0 && m.param4 == 0 && m.param5 == 0 && m.param6 == 0 &&
         m.param7 == 0;
}

}  // namespace

bool CalibrationServer::realistic_command(const CommandLong& m) {
  const bool px4 = core_.config.autopilot == Autopilot::px4;
  if (m.command == MavCmd::PREFLIGHT_REBOOT_SHUTDOWN) {
    // A reboot ends whatever the sensors were doing; the command itself is answered elsewhere.
    if (static_cast<int>(m.param1) == 1 && !armed_()) {
      stop();
      compass_needs_reboot_ = false;
      // A deadline left standing would cancel a new calibration started before it is reached.
      px4_cancel_at_.reset();
    }
    return false;
  }
  if (m.command == MavCmd::COMPONENT_ARM_DISARM) {
    constexpr float kForceArm = 2989.0f;
    // PX4, a disarm, a forced arm and an already armed vehicle are not held back here; returning
    // false leaves the answer to other code.
    if (px4 || m.param1 < 0.5f || m.param2 == kForceArm || armed_()) return false;
    const char* reason = run_ == Run::ap_compass ? "Compass calibration running"
                         : compass_needs_reboot_ ? "Compass calibrated requires reboot"
                                                 : nullptr;
    if (reason == nullptr) return false;
    ack(m.command, MavResult::FAILED);
    status_.send(MavSeverity::CRITICAL, std::string("Arm: ") + reason);
    return true;
  }
  if (m.command != MavCmd::PREFLIGHT_CALIBRATION || !all_zero(m)) return false;
  if (!px4) {
    // Not a command ArduPilot knows: an open accelerometer calibration goes on asking.
    ack(m.command, MavResult::UNSUPPORTED);
    return true;
  }
  // With no calibration running, the cancel goes on to on_command, which accepts it at once.
  if (run_ != Run::px4) return false;
  ack(m.command, MavResult::TEMPORARILY_REJECTED);
  // The first cancel sets the time. Repeating it brings another rejection but does not push the
  // deadline back.
  if (!px4_cancel_at_) px4_cancel_at_ = core_.now + std::chrono::milliseconds(130);
  return true;
}

void CalibrationServer::cancel_px4() {
  px4_cancel_at_.reset();
  // The calibration may have told its last line before the deadline; then there is nothing left to
  // cancel and no second answer is sent.
  if (run_ != Run::px4) return;
  ack(MavCmd::PREFLIGHT_CALIBRATION, MavResult::ACCEPTED);
  status_.send(MavSeverity::CRITICAL, "[cal] calibration cancelled");
  status_.send(MavSeverity::CRITICAL, "[cal] calibration failed: " + px4_name_);
  stop();
}

void CalibrationServer::realistic_advance() {
  if (px4_cancel_at_ && core_.now >= *px4_cancel_at_) cancel_px4();
  // Only the request is repeated, not the text that goes with it. send_position sets the time of
  // the next repeat itself.
  if (run_ == Run::ap_accel && waiting_ && core_.now >= next_position_request_) {
    send_position(kPositions[position_]);
  }
  if (compass_needs_reboot_ && core_.now >= next_prearm_) {
    status_.send(MavSeverity::CRITICAL, "PreArm: Compass calibrated requires reboot");
    // Adding to the old due time rather than to now keeps the reports on the 30 s grid, however
    // late this call comes.
    next_prearm_ += std::chrono::seconds(30);
  }
}

bool CalibrationServer::receive(const Frame& f) {
  if (f.msgid == CommandAck::kId) {
    const auto m = *f.decode<CommandAck>();
    if (!core_.addressed_to_us(m.target_system, m.target_component) || run_ != Run::ap_compass_mot ||
        m.command != MavCmd::PREFLIGHT_CALIBRATION) {
      return false;
    }
    // The ground station ends CompassMot: what was measured is kept unless it cancelled.
    if (m.result == MavResult::ACCEPTED) ack(MavCmd::PREFLIGHT_CALIBRATION, MavResult::ACCEPTED);
    // Any result ends the run, but only ACCEPTED gets an answer; with another result the run ends
    // silently.
    stop();
    return true;
  }
  if (f.msgid != CommandLong::kId) return false;
  const auto m = *f.decode<CommandLong>();
  if (!core_.addressed_to_us(m.target_system, m.target_component)) return false;
  if (core_.config.realistic) {
    // Stored before the realistic rules run, because their answers go through ack, which addresses
    // them to this sender.
    gcs_system_ = f.sysid;
    gcs_component_ = f.compid;
    if (realistic_command(m)) return true;
  }
  return on_command(m, f.sysid, f.compid);
}

bool CalibrationServer::on_command(const CommandLong& m, std::uint8_t from_system, std::uint8_t from_component) {
  const bool px4 = core_.config.autopilot == Autopilot::px4;
  switch (m.command) {
    case MavCmd::PREFLIGHT_CALIBRATION:
      if (m.param4 != 0) return false;  // radio calibration is not a sensor's
      break;
    case MavCmd::DO_START_MAG_CAL:
    case MavCmd::DO_CANCEL_MAG_CAL:
    case MavCmd::ACCELCAL_VEHICLE_POS:
      if (px4) return false;
      break;
    default:
      return false;
  }
  // Kept beyond this call because some answers come later: a one-shot calibration is answered on
  // its third step.
  gcs_system_ = from_system;
  gcs_component_ = from_component;
  // A cancel is accepted even when nothing is running. It is handled ahead of the busy check
  // below, which would otherwise reject it during the very run it is meant to end.
  if (m.command == MavCmd::DO_CANCEL_MAG_CAL || (m.command == MavCmd::PREFLIGHT_CALIBRATION && all_zero(m))) {
    ack(m.command, MavResult::ACCEPTED);
    if (core_.config.realistic && m.command == MavCmd::DO_CANCEL_MAG_CAL && run_ == Run::ap_compass) {
      // ArduPilot takes the cancel as a calibration that wants a reboot.
      compass_needs_reboot_ = true;
      // Its pre-arm report comes every 30 s on its own clock.
      constexpr SimDuration kPrearmPeriod = std::chrono::seconds(30);
      // The next multiple of 30 s strictly after now: at 47 s the division gives 1, so the report
      // is due at 60 s; at exactly 60 s it is due at 90 s.
      next_prearm_ = SimTime{(core_.now / kPrearmPeriod + 1) * kPrearmPeriod};
    }
    if (px4 && run_ != Run::none) status_.send(MavSeverity::INFO, "[cal] calibration cancelled");
    stop();
    return true;
  }
  if (m.command == MavCmd::ACCELCAL_VEHICLE_POS) {
    // Only the position currently asked for counts. While LEFT is awaited, an answer of RIGHT is
    // DENIED and waiting_ stays set, so the right answer can still follow.
    const bool expected = run_ == Run::ap_accel && waiting_ && static_cast<std::uint32_t>(m.param1) == kPositions[position_];
    ack(m.command, expected ? MavResult::ACCEPTED : MavResult::DENIED);
    if (expected) {
      waiting_ = false;
      // Steps keep falling due while the vehicle waits, so the time is set anew to leave one full
      // step between this answer and the next request.
      next_ = core_.now + behaviour_.step;
    }
    return true;
  }
  // Busy with another calibration, or armed: "preflight" calibrations are for the ground.
  if (run_ != Run::none || (m.command == MavCmd::PREFLIGHT_CALIBRATION && armed_())) {
    // The armed check covers PREFLIGHT_CALIBRATION only; DO_START_MAG_CAL is turned away here only
    // when another run is active.
    ack(m.command, MavResult::TEMPORARILY_REJECTED);
    return true;
  }
  if (behaviour_.refuse != MavResult::ACCEPTED) {
    ack(m.command, behaviour_.refuse);
    return true;
  }
  // Set before the run starts so that its first step comes one full interval after the command and
  // is counted as 1.
  steps_ = 0;
  next_ = core_.now + behaviour_.step;
  if (px4) {
    start_px4(m);
  } else {
    start_ardupilot(m);
  }
  return true;
}

// Writes the whole run into lines_ in advance, and step then tells one line at a time.
// behaviour_.fail is read here, so changing it later does not alter a PX4 run already under way.
void CalibrationServer::start_px4(const CommandLong& m) {
  ack(m.command, MavResult::ACCEPTED);
  run_ = Run::px4;
  const bool accel = m.param5 == 1;
  // The first match wins. A param5 of 4, say, is also named "accel" but gets the short percentage
  // script, since the script with six sides needs exactly 1.
  std::string name = m.param1 == 1 ? "gyro" : m.param2 == 1 ? "mag" : m.param3 == 1 ? "baro"
                     : m.param5 == 2 ? "level" : m.param5 != 0 ? "accel" : "airspeed";
  px4_name_ = name;
  lines_.push_back({MavSeverity::INFO, "[cal] calibration started: 2 " + name});
  if (accel) {
    std::string pending = "[cal] pending:";
    for (auto side : kPx4Sides) pending += " " + std::string(side);
    lines_.push_back({MavSeverity::INFO, pending});
    for (std::size_t i = 0; i < kPx4Sides.size(); ++i) {
      const std::string side(kPx4Sides[i]);
      // Fails at the fourth side, "back", after three sides have been reported done and progress
      // has reached 50. The early return leaves out the closing "calibration done" line.
      if (behaviour_.fail && i == 3) {
        lines_.push_back({MavSeverity::CRITICAL, "[cal] calibration failed: detected motion, hold still..."});
        return;
      }
      lines_.push_back({MavSeverity::INFO, "[cal] " + side + " orientation detected"});
      // Integer division gives 16, 33, 50, 66, 83 and 100 over the six sides.
      lines_.push_back({MavSeverity::INFO, "[cal] progress " + std::to_string((i + 1) * 100 / kPx4Sides.size())});
      lines_.push_back({MavSeverity::INFO, "[cal] " + side + " side done, rotate to a different side"});
    }
  } else {
    for (int pct : {25, 50, 75, 100}) {
      if (behaviour_.fail && pct == 75) {
        lines_.push_back({MavSeverity::CRITICAL, "[cal] calibration failed: sensor values out of range"});
        return;
      }
      lines_.push_back({MavSeverity::INFO, "[cal] progress " + std::to_string(pct)});
    }
  }
  lines_.push_back({MavSeverity::INFO, "[cal] calibration done: " + name});
}

void CalibrationServer::start_ardupilot(const CommandLong& m) {
  if (core_.config.realistic && m.command == MavCmd::PREFLIGHT_CALIBRATION) {
    // Its gyros are initialised first, told as plain console text among the frames.
    for (std::string_view said : {"Init Gyro", "**", "\n"}) {
      core_.send_bytes({reinterpret_cast<const std::uint8_t*>(said.data()), said.size()});
    }
  }
  if (m.command == MavCmd::DO_START_MAG_CAL) {
    ack(m.command, MavResult::ACCEPTED);
    run_ = Run::ap_compass;
    compass_pct_ = 0;
  } else if (m.param5 == 1) {
    ack(m.command, MavResult::ACCEPTED);
    run_ = Run::ap_accel;
    position_ = 0;
    waiting_ = false;
    // The first position is asked for at once, without waiting for a step.
    ask_position();
  } else if (m.param6 == 1) {
    run_ = Run::ap_compass_mot;  // answered when it ends
  } else {
    run_ = Run::ap_one_shot;  // busy until done, then answered
  }
}

void CalibrationServer::send_position(std::uint32_t position) {
  CommandLong request;
  // A real ArduPilot asks everyone (target 0/0), again about every 1.1 s until answered.
  request.target_system = core_.config.realistic ? 0 : gcs_system_;
  request.target_component = core_.config.realistic ? 0 : gcs_component_;
  // Set on each send, the first included, so a repeat comes 1.1 s after the latest request.
  next_position_request_ = core_.now + std::chrono::milliseconds(1100);
  request.command = MavCmd::ACCELCAL_VEHICLE_POS;
  request.param1 = static_cast<float>(position);
  core_.send(request);
}

void CalibrationServer::ask_position() {
  send_position(kPositions[position_]);
  status_.send(core_.config.realistic ? MavSeverity::CRITICAL : MavSeverity::INFO,
               "Place vehicle " + std::string(kPlacements[position_]) + " and press any key.");
  waiting_ = true;
}

void CalibrationServer::advance() {
  // Runs ahead of the steps so that a PX4 cancel that is due stops the run before another progress
  // line goes out.
  if (core_.config.realistic) realistic_advance();
  // Catches up when time has jumped: with a step of 500 ms, a call 1.6 s after the start performs
  // three steps. run_ is tested each round because a step can end the run.
  while (run_ != Run::none && core_.now >= next_) {
    next_ += behaviour_.step;
    step();
  }
}

void CalibrationServer::step() {
  ++steps_;
  // Stalled: the first sign of life was all.
  const bool silent = behaviour_.stall && steps_ > 1;
  switch (run_) {
    case Run::none:
      return;
    case Run::px4: {
      // A stalled run keeps its remaining lines and stays active, so new calibrations are rejected
      // as busy until it is cancelled or a reboot ends it.
      if (silent || lines_.empty()) {
        if (lines_.empty()) stop();
        return;
      }
      // Copied, because pop_front destroys the element that a reference would point to.
      const Line line = lines_.front();
      lines_.pop_front();
      status_.send(line.severity, line.text);
      // Stopping together with the last text lets a new calibration start without waiting for one
      // more step.
      if (lines_.empty()) stop();
      return;
    }
    case Run::ap_one_shot:
      if (behaviour_.stall) return;
      if (steps_ >= 3) {
        ack(MavCmd::PREFLIGHT_CALIBRATION, behaviour_.fail ? MavResult::FAILED : MavResult::ACCEPTED);
        stop();
      }
      return;
    case Run::ap_accel: {
      if (waiting_ || (behaviour_.stall && position_ == 0)) return;  // placed, then never heard of again
      ++position_;
      // position_ is 3 once level, left and right have been placed, so a failing run ends in place
      // of the fourth request.
      if (behaviour_.fail && position_ == 3) {
        send_position(AccelcalVehiclePos::FAILED);
        status_.send(MavSeverity::CRITICAL, "Calibration FAILED");
        stop();
        return;
      }
      // Must come before ask_position, which would otherwise index both tables one past their end.
      if (position_ == kPositions.size()) {
        send_position(AccelcalVehiclePos::SUCCESS);
        status_.send(MavSeverity::INFO, "Calibration successful");
        stop();
        return;
      }
      ask_position();
      return;
    }
    case Run::ap_compass: {
      if (silent) return;
      // Three steps report 25, 50 and 75 percent; the fourth reaches 100 and sends the final
      // reports instead.
      compass_pct_ = std::min(100, compass_pct_ + 25);
      for (std::uint8_t id = 0; id < 2; ++id) {
        if (compass_pct_ < 100) {
          MagCalProgress p;
          p.compass_id = id;
          p.cal_mask = 0b11;
          p.cal_status = MagCalStatus::RUNNING_STEP_ONE;
          p.completion_pct = static_cast<std::uint8_t>(compass_pct_);
          core_.send(p);
        } else {
          MagCalReport r;
          r.compass_id = id;
          r.cal_mask = 0b11;
          // In a failing run compass 0 still succeeds and only compass 1 is bad, so the ground
          // station sees a mixed result.
          r.cal_status = behaviour_.fail && id == 1 ? MagCalStatus::BAD_RADIUS : MagCalStatus::SUCCESS;
          r.autosaved = r.cal_status == MagCalStatus::SUCCESS ? 1 : 0;
          r.fitness = id == 0 ? 6.5f : 9.25f;
          core_.send(r);
        }
      }
      // No COMMAND_ACK follows, because the command was already accepted when the run started.
      if (compass_pct_ >= 100) stop();
      return;
    }
    case Run::ap_compass_mot: {
      if (silent) return;
      // A failing run streams three status messages and answers FAILED on the fourth step.
      if (behaviour_.fail && steps_ > 3) {
        ack(MavCmd::PREFLIGHT_CALIBRATION, MavResult::FAILED);
        stop();
        return;
      }
      CompassmotStatus s;
      // Throttle reaches its cap of 1000 at step 20 and interference its cap of 100 at step 34,
      // while current goes on rising. Without a failure the run has no end of its own.
      s.throttle = static_cast<std::uint16_t>(std::min(1000, steps_ * 50));
      s.current = static_cast<float>(steps_) * 2.0f;
      s.interference = static_cast<std::uint16_t>(std::min(100, steps_ * 3));
      core_.send(s);
      return;
    }
  }
}

void CalibrationServer::ack(std::uint16_t command, std::uint8_t result) {
  CommandAck a;
  a.command = command;
  a.result = result;
  a.target_system = gcs_system_;
  a.target_component = gcs_component_;
  core_.send(a);
}

}  // namespace kestrix::sim
