#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mavlink/frame.h"
#include "mavlink/messages.h"
#include "simvehicle/calibration_behaviour.h"
#include "simvehicle/command_script.h"
#include "simvehicle/ftp_behaviour.h"
#include "simvehicle/geo.h"
#include "simvehicle/mission_behaviour.h"
#include "simvehicle/param_table.h"
#include "simvehicle/received_command.h"
#include "simvehicle/sim_time.h"
#include "simvehicle/vehicle_config.h"

namespace kestrix::sim {

// What a test can look at.
struct VehicleSnapshot {
  bool armed = false;
  std::uint32_t custom_mode = 0;
  std::string mode_name;
  GeoPoint position;
  GeoPoint home;
  double ground_speed = 0;
  double heading_deg = 0;
  std::uint8_t landed_state = 0;  // MAV_LANDED_STATE
  std::size_t mission_count = 0;  // as downloaded (ArduPilot: home included)
  std::uint16_t mission_current = 0;
  double battery_voltage = 0;
  std::array<std::uint16_t, 8> servo_outputs{};  // PWM of outputs 1..8, as SERVO_OUTPUT_RAW says
};

// One simulated vehicle without any I/O: frames from the ground station go in through
// receive(), time moves on through advance(), and every frame it sends comes out of `output`.
// Not thread-safe: the Simulator drives it from its I/O thread.
class Vehicle {
 public:
  using Output = std::function<void(std::span<const std::uint8_t>)>;

  // Throws std::runtime_error when the parameter file cannot be read.
  Vehicle(VehicleConfig config, Output output);
  ~Vehicle();
  Vehicle(const Vehicle&) = delete;
  Vehicle& operator=(const Vehicle&) = delete;

  void receive(const mavlink::Frame& frame);
  // Moves simulated time forward to `now` (time since boot).
  void advance(SimTime now);
  // How the vehicle closes its connections when it reboots in realistic mode.
  void set_connection_drop(std::function<void()> drop);

  VehicleSnapshot snapshot() const;
  const VehicleConfig& config() const;
  const ParamTable& params() const;
  SimTime now() const;

  // Replaces the vehicle's answer to a MAV_CMD (see ScriptedAnswer); clear_ restores its own.
  void script_command(std::uint16_t command, ScriptedAnswer answer);
  void clear_command_script(std::uint16_t command);
  void send_status_text(std::uint8_t severity, std::string_view text);

  // SYS_STATUS reports these sensor masks from now on (bit set in health = healthy).
  void set_sensor_health(std::uint32_t present, std::uint32_t enabled, std::uint32_t health);
  // The transmitter as a test moves it: RC_CHANNELS reports `pwm` on channel 1..18 from now on
  // (UINT16_MAX: no value); none gives the channel back to the vehicle's own value.
  void set_rc_channel(int channel, std::optional<std::uint16_t> pwm);
  // Sends an EVENT with the next sequence number (arguments beyond 40 bytes are cut); returns
  // the number. Every vehicle can send them; PX4 vehicles also announce their latest number.
  std::uint16_t send_event(std::uint32_t id, std::span<const std::uint8_t> arguments, std::uint8_t log_levels = 0);
  // The PX4 arming-check summary event (errors, warnings, navigation states that may arm) and
  // the health summary event.
  std::uint16_t send_arming_summary(std::uint32_t errors, std::uint32_t warnings, std::uint32_t can_arm_modes);
  std::uint16_t send_health_summary(std::uint32_t errors, std::uint32_t warnings);
  // The next `count` events are numbered but not sent: a gap the ground station can only fill
  // with REQUEST_EVENT.
  void withhold_events(std::size_t count);

  // Departures from the usual mission protocol (see MissionBehaviour).
  void set_mission_behaviour(const MissionBehaviour& behaviour);
  // The stored mission's item `seq` (seq < snapshot().mission_count), as a download serves it.
  mavlink::MissionItemInt mission_item(std::size_t seq) const;
  // The FTP server's manner, an extra file it serves, and its sessions still open.
  void set_ftp_behaviour(const FtpBehaviour& behaviour);
  void add_ftp_file(std::string path, std::vector<std::uint8_t> content);
  std::size_t open_ftp_sessions() const;
  // Files a ground station opened for reading over FTP so far.
  std::size_t ftp_files_opened() const;
  // True from an acknowledged reboot until the vehicle is up again.
  bool restarting() const;
  void set_component_metadata_behaviour(const ComponentMetadataBehaviour& behaviour);
  // Departures from a clean sensor calibration (see CalibrationBehaviour).
  void set_calibration_behaviour(const CalibrationBehaviour& behaviour);
  // Stores a parameter value as a write would, or as the vehicle itself would at boot, without telling
  // anyone; false for an unknown name.
  bool set_param(std::string_view name, double value);
  // Writes of the parameter are clamped into [min, max].
  void set_param_range(std::string_view name, double min, double max);

  // Every COMMAND_LONG/COMMAND_INT addressed to this vehicle so far.
  std::vector<ReceivedCommand> received_commands() const;
  // How many frames with this message id reached the vehicle (after the link's faults).
  std::size_t received_count(std::uint32_t msgid) const;
  // Streams message `id` at `hz` (simulated time), as SET_MESSAGE_INTERVAL would; 0 stops it.
  // False for a message the vehicle does not build.
  bool set_message_rate(std::uint32_t id, double hz);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrix::sim
