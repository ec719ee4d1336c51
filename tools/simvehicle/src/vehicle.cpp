/*
 * Wires the parts of a simulated MAVLink vehicle around one shared core and routes data and time
 * between them. Frames enter through receive, which offers them to the protocol parts in a fixed
 * order and answers a few messages itself. Time enters through advance, which moves the clock and
 * the flight in small steps and then gives the timed parts their turn. What the parts send leaves
 * through the core's output, which a restart can mute. Nothing here takes a lock, so calls on one
 * Vehicle must not overlap.
 */
#include "simvehicle/vehicle.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "calibration_server.h"
#include "command_handler.h"
#include "component_metadata_server.h"
#include "event_server.h"
#include "flight_model.h"
#include "ftp_server.h"
#include "mavlink/enums.h"
#include "mavlink/messages.h"
#include "mission_server.h"
#include "motor_test.h"
#include "param_server.h"
#include "restart_behaviour.h"
#include "status_text.h"
#include "telemetry.h"
#include "telemetry_streams.h"
#include "vehicle_core.h"

namespace kestrix::sim {

using namespace mavlink;

namespace {

// An empty params_file selects the autopilot's defaults; a file that fails to load throws, which
// makes constructing the Vehicle fail. The system id is set after loading, so that an id in the
// file does not stand against config.sysid.
ParamTable load_params(const VehicleConfig& config) {
  ParamTable table;
  if (config.params_file.empty()) {
    table = ParamTable::defaults(config.autopilot);
  } else {
    auto loaded = ParamTable::load_file(config.params_file);
    if (!loaded) throw std::runtime_error(loaded.error());
    table = std::move(*loaded);
  }
  // The vehicle's own system id parameter follows its configuration.
  table.set(config.autopilot == Autopilot::px4 ? "MAV_SYS_ID" : "SYSID_THISMAV", config.sysid);
  return table;
}

// Kinematics run in steps no longer than this, whatever the tick.
constexpr SimDuration kMaxStep = std::chrono::milliseconds(50);

}  // namespace

// Owns all the parts. Those that must reach a part built after them do so through callbacks that
// capture this, so no such callback may run before construction has finished.
struct Vehicle::Impl {
  // config must not be moved into core here: load_params reads it in the same argument list, whose
  // evaluation order is unspecified.
  Impl(VehicleConfig config, Output output)
      : core(config, load_params(config),
             [this, out = std::move(output)](std::span<const std::uint8_t> frame) {
               // Frames, raw frames and plain bytes all leave through this one place, so a muted
               // restart silences every part without the senders noticing.
               if (!restart.muted()) out(frame);
             }),
        restart(core),
        status(core),
        motor_test(core, status),
        missions(core, MissionServer::Events{[this] { mission_replaced(); },
                                             [this](std::uint16_t seq) { flight.set_mission_current(seq); },
                                             [this] { return flight.home(); },
                                             [this](std::uint8_t severity, std::string_view text) {
                                               status.send(severity, text);
                                             }}),
        flight(core, missions,
               FlightModel::Events{[this](std::uint8_t severity, const std::string& text) { status.send(severity, text); },
                                   [this](std::uint16_t seq) { item_reached(seq); },
                                   [this] { telemetry.send(MissionCurrent::kId); }}),
        params(core),
        telemetry(core, flight, missions, motor_test),
        streams(core, telemetry),
        commands(core, flight, telemetry, streams, motor_test),
        events(core),
        ftp(core),
        metadata(core, ftp) {
    if (core.config.realistic && core.config.autopilot == Autopilot::ardupilot) {
      missions.set_behaviour(MissionBehaviour::ardupilot());
    }
    // The command handler is built without a reference to restart, so a reboot reaches it through
    // this hook.
    commands.set_on_reboot([this] { restart.begin(); });
  }

  // The announced count is read back from missions, so that server must already hold the new
  // mission when it raises this event.
  void mission_replaced() {
    flight.mission_replaced();
    // ArduPilot tells the new count itself, without an index.
    if (core.config.realistic && core.config.autopilot == Autopilot::ardupilot) {
      params.announce("MIS_TOTAL", static_cast<double>(missions.mission_size()));
    }
  }

  void item_reached(std::uint16_t seq) {
    MissionItemReached m;
    m.seq = seq;
    core.send(m);
  }

  // Returns the requester's ts1 unchanged, which lets it match the answer to its request and work
  // out the round trip.
  void on_timesync(const Frame& f) {
    const auto m = *f.decode<TimeSync>();
    if (m.tc1 != 0) return;  // an answer to someone else's request
    // The core counts microseconds and TIMESYNC nanoseconds: at 2 s, time_usec() is 2000000 and
    // tc1 becomes 2000000000. At time 0 the result is raised to 1.
    TimeSync reply;
    // tc1 = 0 marks a request: an answer right at boot still needs a non-zero time.
    reply.tc1 = std::max<std::int64_t>(1, static_cast<std::int64_t>(core.time_usec()) * 1000);
    reply.ts1 = m.ts1;
    reply.target_system = f.sysid;
    reply.target_component = f.compid;
    core.send(reply);
  }

  void on_position_target(const Frame& f) {
    const auto m = *f.decode<SetPositionTargetGlobalInt>();
    if (!core.addressed_to_us(m.target_system, m.target_component)) return;
    constexpr std::uint16_t kIgnorePosition =
        PositionTargetTypemask::X_IGNORE | PositionTargetTypemask::Y_IGNORE | PositionTargetTypemask::Z_IGNORE;
    // Comparing with the whole mask matters: only a message that ignores x, y and z together, such
    // as a pure velocity target, carries no position.
    if ((m.type_mask & kIgnorePosition) == kIgnorePosition) return;
    double alt = m.alt;
    // Any frame but the two global ones counts as relative to home: an alt of 50 with home at 488
    // becomes 538.
    if (m.coordinate_frame != MavFrame::GLOBAL_INT && m.coordinate_frame != MavFrame::GLOBAL) alt += flight.home().alt;
    // Latitude and longitude arrive as degrees times 1e7, so 473977420 becomes 47.397742.
    flight.position_target(GeoPoint{m.lat_int / 1e7, m.lon_int / 1e7, alt});
  }

  void receive(const Frame& f) {
    if (f.sysid == core.config.sysid) return;  // our own frames echoed back
    // Frames that arrive while deaf are neither counted nor recorded, as if they had been lost on
    // the way.
    if (restart.deaf()) return;
    // Counting and recording come before any part can claim the frame, so the figures also cover
    // frames that are for another target or that nobody handles.
    ++received_counts[f.msgid];
    commands.record(f);
    // Calibrations go first, so a command they claim does not also reach the command handler.
    if (calibrations.receive(f)) return;
    // The || chain stops at the first part that returns true; parts further right, and the switch
    // below, do not see that frame.
    if (params.receive(f) || missions.receive(f) || ftp.receive(f) || metadata.receive(f) || commands.receive(f) ||
        events.receive(f))
      return;
    switch (f.msgid) {
      case TimeSync::kId:
        on_timesync(f);
        break;
      case RequestDataStream::kId: {
        const auto m = *f.decode<RequestDataStream>();
        if (core.addressed_to_us(m.target_system, m.target_component) && !core.config.ignores_stream_requests) {
          streams.request_data_stream(m.req_stream_id, m.req_message_rate, m.start_stop != 0);
        }
        break;
      }
      case SetPositionTargetGlobalInt::kId:
        on_position_target(f);
        break;
      default:
        break;  // heartbeats of the ground station and anything we do not simulate
    }
  }

  // A 120 ms tick runs as steps of 50, 50 and 20 ms. A time at or before the current one runs no
  // step, so the clock cannot go back, but the parts below still get their turn.
  void advance(SimTime now) {
    while (core.now < now) {
      const SimDuration step = std::min(kMaxStep, now - core.now);
      // The clock moves before the flight does, so messages sent during the step carry the time at
      // its end.
      core.now += step;
      flight.step(step);
      params.advance(step);
    }
    // These run once per call with the final time, so their timing is only as fine as the caller's
    // ticks.
    missions.advance();
    commands.advance();
    motor_test.advance();
    restart.advance();
    streams.advance();
    events.advance();
    calibrations.advance();
    ftp.advance();
  }

  // Members are built in this order and destroyed in reverse. core must stay first because the
  // others refer to it, and a part must stay below those passed to its constructor, as telemetry
  // does below flight, missions and motor_test.
  VehicleCore core;
  RestartBehaviour restart;
  StatusTextSender status;
  MotorTest motor_test;
  MissionServer missions;
  FlightModel flight;
  ParamServer params;
  Telemetry telemetry;
  TelemetryStreams streams;
  CommandHandler commands;
  EventServer events;
  FtpServer ftp;
  ComponentMetadataServer metadata;
  std::map<std::uint32_t, std::size_t> received_counts;
  CalibrationServer calibrations{core, status, [this] { return flight.armed(); }};
};

Vehicle::Vehicle(VehicleConfig config, Output output) : impl_(std::make_unique<Impl>(std::move(config), std::move(output))) {}
// Defined here because destroying the unique_ptr needs the complete Impl type.
Vehicle::~Vehicle() = default;

void Vehicle::receive(const Frame& frame) { impl_->receive(frame); }
void Vehicle::advance(SimTime now) { impl_->advance(now); }
void Vehicle::set_connection_drop(std::function<void()> drop) { impl_->restart.set_drop_connections(std::move(drop)); }

VehicleSnapshot Vehicle::snapshot() const {
  const FlightModel& f = impl_->flight;
  VehicleSnapshot s;
  s.armed = f.armed();
  s.custom_mode = f.custom_mode();
  // A custom mode missing from the autopilot's table gives a null pointer: the name is then empty,
  // while custom_mode still holds the number.
  const ModeInfo* mode = f.modes().find(f.custom_mode());
  s.mode_name = mode ? mode->name : "";
  s.position = f.position();
  s.home = f.home();
  s.ground_speed = f.ground_speed();
  s.heading_deg = f.heading_deg();
  s.landed_state = f.landed_state();
  s.mission_count = impl_->missions.mission_size();
  s.mission_current = f.mission_current();
  s.battery_voltage = f.battery_voltage();
  s.servo_outputs = impl_->telemetry.servo_outputs();
  return s;
}

// This reference and the one from params() point into the Impl, so they end with the Vehicle; the
// parameter table behind the latter keeps changing.
const VehicleConfig& Vehicle::config() const { return impl_->core.config; }
const ParamTable& Vehicle::params() const { return impl_->core.params; }
SimTime Vehicle::now() const { return impl_->core.now; }

void Vehicle::script_command(std::uint16_t command, ScriptedAnswer answer) { impl_->commands.script(command, std::move(answer)); }
void Vehicle::clear_command_script(std::uint16_t command) { impl_->commands.clear_script(command); }
void Vehicle::send_status_text(std::uint8_t severity, std::string_view text) { impl_->status.send(severity, text); }

void Vehicle::set_sensor_health(std::uint32_t present, std::uint32_t enabled, std::uint32_t health) {
  impl_->telemetry.set_sensor_masks(present, enabled, health);
}

void Vehicle::set_rc_channel(int channel, std::optional<std::uint16_t> pwm) {
  impl_->telemetry.set_rc_channel(channel, pwm);
}

std::uint16_t Vehicle::send_event(std::uint32_t id, std::span<const std::uint8_t> arguments, std::uint8_t log_levels) {
  return impl_->events.send(id, arguments, log_levels);
}

// The event id tells the ground station how to read the argument bytes, so the id and the argument
// builder must change together.
std::uint16_t Vehicle::send_arming_summary(std::uint32_t errors, std::uint32_t warnings, std::uint32_t can_arm_modes) {
  constexpr std::uint32_t kArmingSummaryEvent = 27825120;
  return send_event(kArmingSummaryEvent, arming_summary_arguments(errors, warnings, can_arm_modes));
}

std::uint16_t Vehicle::send_health_summary(std::uint32_t errors, std::uint32_t warnings) {
  constexpr std::uint32_t kHealthSummaryEvent = 18691879;
  return send_event(kHealthSummaryEvent, health_summary_arguments(errors, warnings));
}

void Vehicle::withhold_events(std::size_t count) { impl_->events.withhold(count); }

void Vehicle::set_calibration_behaviour(const CalibrationBehaviour& behaviour) {
  impl_->calibrations.set_behaviour(behaviour);
}

void Vehicle::set_mission_behaviour(const MissionBehaviour& behaviour) { impl_->missions.set_behaviour(behaviour); }

MissionItemInt Vehicle::mission_item(std::size_t seq) const { return impl_->missions.mission_item(seq); }
void Vehicle::set_ftp_behaviour(const FtpBehaviour& behaviour) { impl_->ftp.set_behaviour(behaviour); }
void Vehicle::add_ftp_file(std::string path, std::vector<std::uint8_t> content) {
  impl_->ftp.add_file(std::move(path), std::move(content));
}
std::size_t Vehicle::open_ftp_sessions() const { return impl_->ftp.open_sessions(); }
std::size_t Vehicle::ftp_files_opened() const { return impl_->ftp.files_opened(); }
bool Vehicle::restarting() const { return impl_->restart.restarting(); }
void Vehicle::set_component_metadata_behaviour(const ComponentMetadataBehaviour& behaviour) {
  impl_->metadata.set_behaviour(behaviour);
}
// Writes the shared table directly instead of going through the parameter server, which is where
// set_param_range puts its limits.
bool Vehicle::set_param(std::string_view name, double value) { return impl_->core.params.set(name, value); }
void Vehicle::set_param_range(std::string_view name, double min, double max) { impl_->params.set_range(name, min, max); }

std::vector<ReceivedCommand> Vehicle::received_commands() const { return impl_->commands.received(); }

std::size_t Vehicle::received_count(std::uint32_t msgid) const {
  // find keeps a query from adding an entry, as operator[] would; an id that has not been received
  // counts as 0.
  const auto it = impl_->received_counts.find(msgid);
  return it == impl_->received_counts.end() ? 0 : it->second;
}

// Converts a rate to the interval in microseconds that MAVLink uses: 50 Hz becomes 20000, and 0
// becomes -1, which turns the message off.
bool Vehicle::set_message_rate(std::uint32_t id, double hz) {
  // Written as a negation so that NaN is refused too; hz < 0 would let it through.
  if (!(hz >= 0)) return false;
  return impl_->streams.set_message_interval(id, hz > 0 ? 1e6 / hz : -1.0) == MavResult::ACCEPTED;
}

}  // namespace kestrix::sim
