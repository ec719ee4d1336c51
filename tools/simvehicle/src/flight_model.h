#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "flight_modes.h"
#include "mission_server.h"
#include "simvehicle/geo.h"
#include "vehicle_core.h"

namespace kestrix::sim {

// The vehicle in the air (or on the water): flight mode, arming, and simple kinematics that
// move it toward whatever its mode asks for at the speeds its parameters set. Commands return
// a MAV_RESULT.
class FlightModel {
 public:
  struct Events {
    std::function<void(std::uint8_t severity, const std::string& text)> status_text;
    std::function<void(std::uint16_t seq)> item_reached;
    std::function<void()> current_changed;
  };

  FlightModel(VehicleCore& core, const MissionServer& missions, Events events);

  bool armed() const noexcept { return armed_; }
  std::uint32_t custom_mode() const noexcept { return custom_mode_; }
  Behaviour behaviour() const noexcept { return behaviour_; }
  const ModeTable& modes() const noexcept { return modes_; }
  const GeoPoint& position() const noexcept { return position_; }
  const GeoPoint& home() const noexcept { return home_; }
  double velocity_north() const noexcept { return vn_; }
  double velocity_east() const noexcept { return ve_; }
  double velocity_down() const noexcept { return vd_; }
  double ground_speed() const noexcept;
  double heading_deg() const noexcept { return heading_; }
  double roll() const noexcept { return roll_; }
  double pitch() const noexcept { return pitch_; }
  std::uint8_t landed_state() const noexcept;
  bool on_ground() const noexcept { return on_ground_; }
  bool has_target() const noexcept { return has_target_; }
  const GeoPoint& target() const noexcept { return target_; }
  std::uint16_t mission_current() const noexcept { return mission_seq_; }
  double cruise_speed() const noexcept;
  // Battery: volts, amperes, percent left, milliampere-hours used.
  double battery_voltage() const noexcept;
  double battery_current() const noexcept;
  int battery_remaining() const noexcept;
  double battery_consumed_mah() const noexcept { return consumed_mah_; }
  double throttle() const noexcept;

  std::uint8_t arm(bool force);
  // A realistic ArduCopter's refusal to arm in its current mode, as its status text; none when
  // it would arm (or is armed).
  std::optional<std::string> arming_refusal() const;
  // A status text of the vehicle's own.
  void announce(std::uint8_t severity, const std::string& text) { say(severity, text); }
  std::uint8_t disarm(bool force);
  // Switches to a mode of this vehicle's table; false for a number it does not have.
  bool set_mode(std::uint32_t custom_mode);
  std::uint8_t takeoff(double alt_amsl);  // NaN: the autopilot's default take-off height
  std::uint8_t land();
  std::uint8_t return_home();
  // DO_REPOSITION: NaN fields keep the current value.
  std::uint8_t reposition(GeoPoint target, bool change_mode);
  // SET_POSITION_TARGET_GLOBAL_INT: only followed in the guided (ArduPilot) or offboard (PX4) mode.
  bool position_target(GeoPoint target);
  std::uint8_t change_altitude(double alt_amsl);
  std::uint8_t change_speed(double metres_per_second);
  std::uint8_t start_mission(std::uint16_t first);
  std::uint8_t pause_mission(bool pause);
  void set_mission_current(std::uint16_t seq);
  void mission_replaced();

  void step(SimDuration dt);

 private:
  enum class ReturnPhase { climb, cruise, descend, done };

  double param(const char* px4_name, const char* ardupilot_name, double ardupilot_scale, double fallback) const;
  double climb_rate() const noexcept;
  double descent_rate() const noexcept;
  double land_speed() const noexcept;
  double acceptance_radius() const noexcept;
  double return_altitude() const noexcept;  // above home
  double default_takeoff_altitude() const noexcept;  // above home
  bool flies() const noexcept;   // copter and plane leave the ground; rover and sub do not
  bool can_move() const noexcept;

  void enter(Behaviour behaviour);
  void switch_to(Behaviour behaviour);
  void hold_here();
  bool move_towards(const GeoPoint& target, double speed, double dt);
  void orbit(const GeoPoint& centre, double dt);
  void hold_at(const GeoPoint& point, double dt);
  void climb_to(double alt, double dt);
  void descend_and_land(double dt);
  void touch_down();
  void run_return(double dt);
  void run_mission(double dt);
  void next_mission_item();
  GeoPoint item_position(const mavlink::MissionItemInt& item) const;
  void update_battery(double dt);
  void say(std::uint8_t severity, const std::string& text);

  VehicleCore& core_;
  const MissionServer& missions_;
  Events events_;
  const ModeTable& modes_;

  bool armed_ = false;
  std::uint32_t custom_mode_;
  Behaviour behaviour_;
  GeoPoint home_;
  GeoPoint position_;
  double vn_ = 0, ve_ = 0, vd_ = 0;
  double heading_ = 0;
  double roll_ = 0, pitch_ = 0;
  bool on_ground_ = true;
  bool landing_ = false;
  double ground_time_ = 0;  // seconds on the ground while armed after a landing

  GeoPoint target_;
  bool has_target_ = false;
  double takeoff_alt_ = 0;   // AMSL
  bool takeoff_done_ = true;
  double speed_override_ = -1;
  ReturnPhase return_phase_ = ReturnPhase::done;

  std::uint16_t mission_seq_ = 0;
  bool item_reached_ = false;
  double item_hold_left_ = 0;
  bool mission_paused_ = false;
  bool mission_done_ = false;

  double consumed_mah_ = 0;
};

}  // namespace kestrix::sim
