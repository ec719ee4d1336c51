#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "flight_model.h"
#include "mission_server.h"
#include "motor_test.h"
#include "vehicle_core.h"

namespace kestrix::sim {

// Builds the telemetry messages from the vehicle's state and sends them.
class Telemetry {
 public:
  Telemetry(VehicleCore& core, const FlightModel& flight, const MissionServer& missions, const MotorTest& motors);

  // Sends message `id`; false for a message it does not build.
  bool send(std::uint32_t id);
  static bool builds(std::uint32_t id) noexcept;
  // Outputs 1..8 as SERVO_OUTPUT_RAW reports them now.
  std::array<std::uint16_t, 8> servo_outputs() const;

  // Messages of a newer dialect than the codec's: ids the codec does not define.
  static constexpr std::uint32_t kBatteryStatusV2Id = 369;
  static constexpr std::uint32_t kGnssIntegrityId = 441;

  // The SYS_STATUS sensor masks from now on (bit set in health = healthy).
  void set_sensor_masks(std::uint32_t present, std::uint32_t enabled, std::uint32_t health);
  // RC_CHANNELS reports `pwm` on channel 1..18 from now on (UINT16_MAX: no value); none puts
  // the vehicle's own value back.
  void set_rc_channel(int channel, std::optional<std::uint16_t> pwm);

 private:
  void heartbeat();
  void sys_status();
  void gps_raw_int();
  void attitude();
  void attitude_target();
  void global_position_int();
  void local_position_ned();
  void position_target_local_ned();
  void vfr_hud();
  void battery_status();
  void extended_sys_state();
  void home_position();
  void rc_channels();
  void servo_output_raw();
  void mission_current();
  void autopilot_version();
  void meminfo();
  void power_status();
  void ahrs2();
  void system_time();
  void vibration();
  void ekf_status_report();
  void nav_controller_output();
  void battery_status_v2();
  void gnss_integrity();

  VehicleCore& core_;
  const FlightModel& flight_;
  const MissionServer& missions_;
  const MotorTest& motors_;
  std::uint32_t sensors_present_;
  std::uint32_t sensors_enabled_;
  std::uint32_t sensors_health_;
  std::array<std::optional<std::uint16_t>, 18> rc_set_{};
};

}  // namespace kestrix::sim
