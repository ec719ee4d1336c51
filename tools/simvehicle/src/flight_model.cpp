/*
 * Moves a simple simulated vehicle through its modes, commands and missions, without forces or
 * inertia. Commands pick a behaviour through enter(), which sets goals such as target_,
 * takeoff_alt_ or the return phase; step() then advances the position towards them, with an
 * unfinished takeoff going before the behaviour. The flags on_ground_, takeoff_done_ and landing_
 * are shared by nearly all of this, and the order in which they are set matters. Altitudes are
 * above sea level, and home altitude serves as the ground, or as the water surface for a sub.
 */
#include "flight_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "arming_refusal.h"
#include "mavlink/enums.h"
#include "mavlink/px4_modes.h"

namespace kestrix::sim {

using namespace mavlink;

namespace {
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr double kDisarmAfterLanding = 2.0;  // seconds, as both autopilots do by default
// Metres.
constexpr double kPlaneOrbitRadius = 80.0;

double seconds(SimDuration d) { return std::chrono::duration<double>(d).count(); }
}  // namespace

// The mode table yields the initial mode, and that mode yields the behaviour, so modes_ and
// custom_mode_ must be initialised in this order. The initial mode has to be in the table, since
// the lookup is dereferenced unchecked.
FlightModel::FlightModel(VehicleCore& core, const MissionServer& missions, Events events)
    : core_(core),
      missions_(missions),
      events_(std::move(events)),
      modes_(ModeTable::of(core.config.autopilot, core.config.kind)),
      custom_mode_(modes_.initial_mode()),
      behaviour_(modes_.find(custom_mode_)->behaviour),
      home_(core.config.home),
      position_(core.config.home),
      target_(core.config.home) {
  // A sub starts afloat; the other kinds start on the ground.
  on_ground_ = core.config.kind != VehicleKind::sub;
}

// ---- parameters that shape the flight ----

double FlightModel::param(const char* px4_name, const char* ardupilot_name, double ardupilot_scale,
                          double fallback) const {
  const bool px4 = core_.config.autopilot == Autopilot::px4;
  // The scale applies to ArduPilot only, whose values here are often in centimetres: WPNAV_SPEED
  // 500 times 0.01 gives 5 m/s. A missing parameter becomes NaN and so ends up as the fallback.
  const double v = px4 ? core_.params.get_or(px4_name, NAN) : core_.params.get_or(ardupilot_name, NAN) * ardupilot_scale;
  // Zero and negative values also give the fallback, so callers can divide by the result.
  return std::isfinite(v) && v > 0 ? v : fallback;
}

bool FlightModel::flies() const noexcept {
  return core_.config.kind == VehicleKind::copter || core_.config.kind == VehicleKind::plane;
}

// Rovers and subs can move once armed; aircraft must have left the ground as well.
bool FlightModel::can_move() const noexcept { return armed_ && (!flies() || !on_ground_); }

double FlightModel::cruise_speed() const noexcept {
  // A commanded speed goes before the parameters and stays in force across mode changes.
  if (speed_override_ > 0) return speed_override_;
  switch (core_.config.kind) {
    case VehicleKind::plane: return param("", "AIRSPEED_CRUISE", 1.0, 18.0);
    case VehicleKind::rover: return param("", "CRUISE_SPEED", 1.0, 2.0);
    case VehicleKind::sub: return 1.0;
    case VehicleKind::copter: break;
  }
  return param("MPC_XY_CRUISE", "WPNAV_SPEED", 0.01, 5.0);
}

double FlightModel::climb_rate() const noexcept {
  switch (core_.config.kind) {
    case VehicleKind::plane: return param("", "TECS_CLMB_MAX", 1.0, 5.0);
    case VehicleKind::sub: return 0.5;
    default: return param("MPC_Z_VEL_MAX_UP", "WPNAV_SPEED_UP", 0.01, 2.5);
  }
}

double FlightModel::descent_rate() const noexcept {
  switch (core_.config.kind) {
    case VehicleKind::plane: return param("", "TECS_SINK_MAX", 1.0, 5.0);
    case VehicleKind::sub: return 0.5;
    default: return param("MPC_Z_VEL_MAX_DN", "WPNAV_SPEED_DN", 0.01, 1.5);
  }
}

double FlightModel::land_speed() const noexcept {
  if (core_.config.kind == VehicleKind::plane) return 2.0;
  return param("MPC_LAND_SPEED", "LAND_SPEED", 0.01, 0.7);
}

double FlightModel::acceptance_radius() const noexcept {
  switch (core_.config.kind) {
    case VehicleKind::plane: return param("", "WP_RADIUS", 1.0, 90.0);
    case VehicleKind::rover: return param("", "WP_RADIUS", 1.0, 2.0);
    case VehicleKind::sub: return 2.0;
    case VehicleKind::copter: break;
  }
  return param("NAV_ACC_RAD", "WPNAV_RADIUS", 0.01, 2.0);
}

double FlightModel::return_altitude() const noexcept {
  if (core_.config.kind == VehicleKind::plane) return param("", "ALT_HOLD_RTL", 0.01, 100.0);
  return param("RTL_RETURN_ALT", "RTL_ALT", 0.01, 15.0);
}

double FlightModel::default_takeoff_altitude() const noexcept {
  if (core_.config.kind == VehicleKind::plane) return param("", "TKOFF_ALT", 1.0, 50.0);
  return param("MIS_TAKEOFF_ALT", "PILOT_TKOFF_ALT", 0.01, 2.5);
}

// ---- state read by the telemetry ----

double FlightModel::ground_speed() const noexcept { return std::hypot(vn_, ve_); }

// The order of the tests matters: an armed aircraft still on the ground with a takeoff pending
// already reports TAKEOFF, not ON_GROUND.
std::uint8_t FlightModel::landed_state() const noexcept {
  if (!flies()) return MavLandedState::UNDEFINED;
  if (on_ground_ && (takeoff_done_ || !armed_)) return MavLandedState::ON_GROUND;
  if (!takeoff_done_) return MavLandedState::TAKEOFF;
  if (landing_) return MavLandedState::LANDING;
  return MavLandedState::IN_AIR;
}

// Amperes, by state and kind of vehicle: a little when disarmed, more when armed but not moving,
// and a fixed load under way.
double FlightModel::battery_current() const noexcept {
  if (!armed_) return 0.4;
  if (!can_move()) return 3.0;
  switch (core_.config.kind) {
    case VehicleKind::copter: return 18.0;
    case VehicleKind::plane: return 10.0;
    case VehicleKind::rover: return 4.0;
    case VehicleKind::sub: return 6.0;
  }
  return 0;
}

int FlightModel::battery_remaining() const noexcept {
  const double capacity = param("BAT1_CAPACITY", "BATT_CAPACITY", 1.0, 5000.0);
  return static_cast<int>(std::clamp(100.0 - consumed_mah_ / capacity * 100.0, 0.0, 100.0));
}

double FlightModel::battery_voltage() const noexcept {
  const double cells = param("BAT1_N_CELLS", "", 1.0, 4.0);
  // Each cell runs from 3.5 V empty to 4.2 V full, so four cells at 50 percent give 4 * 3.85 =
  // 15.4 V.
  return cells * (3.5 + 0.7 * battery_remaining() / 100.0);
}

double FlightModel::throttle() const noexcept {
  if (!can_move()) return 0;
  return flies() && core_.config.kind == VehicleKind::copter ? 45.0 : 60.0;
}

// Ampere-seconds divided by 3.6 are mAh: 18 A for 10 s use 50 mAh, or 1 percent of a 5000 mAh
// battery.
void FlightModel::update_battery(double dt) { consumed_mah_ += battery_current() * dt / 3.6; }

void FlightModel::say(std::uint8_t severity, const std::string& text) {
  if (events_.status_text) events_.status_text(severity, text);
}

// ---- modes ----

bool FlightModel::set_mode(std::uint32_t custom_mode) {
  const ModeInfo* info = modes_.find(custom_mode);
  // An unknown mode changes nothing, so the vehicle carries on in its present one.
  if (info == nullptr) return false;
  custom_mode_ = custom_mode;
  // Runs even if the mode is already active, so choosing a hold mode again moves the hold point to
  // the present position.
  enter(info->behaviour);
  return true;
}

void FlightModel::switch_to(Behaviour behaviour) { set_mode(modes_.mode_for(behaviour)); }

void FlightModel::hold_here() {
  target_ = position_;
  has_target_ = true;
}

// Sets the goals for a behaviour but moves nothing; step() does that. Callers with a target or
// takeoff altitude of their own must set it after this, because most cases overwrite it.
void FlightModel::enter(Behaviour behaviour) {
  behaviour_ = behaviour;
  landing_ = behaviour == Behaviour::land && !on_ground_;
  // Choosing another behaviour abandons a takeoff in progress; otherwise step() would go on
  // climbing.
  if (behaviour != Behaviour::takeoff) takeoff_done_ = true;
  switch (behaviour) {
    case Behaviour::manual:
    case Behaviour::hold:
    case Behaviour::guided:
      hold_here();
      break;
    case Behaviour::takeoff:
      takeoff_alt_ = home_.alt + default_takeoff_altitude();
      // Half a metre below the goal counts as there, so an aircraft that is already high enough
      // does not start a climb.
      takeoff_done_ = !flies() || position_.alt >= takeoff_alt_ - 0.5;
      break;
    case Behaviour::land:
      hold_here();
      break;
    case Behaviour::return_home:
      return_phase_ = ReturnPhase::climb;
      break;
    case Behaviour::mission:
      mission_done_ = false;
      mission_paused_ = false;
      item_reached_ = false;
      return_phase_ = ReturnPhase::done;
      // The index is otherwise kept, so a mission that was left for another mode resumes at the
      // same item.
      if (mission_seq_ < missions_.first_mission_item()) mission_seq_ = missions_.first_mission_item();
      hold_here();
      break;
    case Behaviour::surface:
      target_ = position_;
      // Straight up to home altitude, which is the water surface.
      target_.alt = home_.alt;
      has_target_ = true;
      break;
  }
}

// ---- commands ----

std::uint8_t FlightModel::arm(bool /*force*/) {
  if (armed_) return MavResult::ACCEPTED;
  armed_ = true;
  // Starts the count for the automatic disarm afresh, so time on the ground before arming is not
  // included.
  ground_time_ = 0;
  landing_ = false;
  say(MavSeverity::INFO, core_.config.autopilot == Autopilot::px4 ? "Armed by external command" : "Arming motors");
  return MavResult::ACCEPTED;
}

std::optional<std::string> FlightModel::arming_refusal() const {
  const VehicleConfig& config = core_.config;
  if (armed_ || !config.realistic || config.autopilot != Autopilot::ardupilot || config.kind != VehicleKind::copter)
    return std::nullopt;
  const ModeInfo* mode = modes_.find(custom_mode_);
  const std::size_t size = missions_.mission_size();
  const std::size_t first = missions_.first_mission_item();
  // The comparison guards the unsigned subtraction: with size 0 and first 1 it would wrap to a
  // huge item count.
  return ardu_copter_arming_refusal(mode ? mode->name : "", size > first ? size - first : 0);
}

std::uint8_t FlightModel::disarm(bool force) {
  if (!armed_) return MavResult::ACCEPTED;
  // An aircraft in the air gives up its motors only to a forced disarm; rovers and subs can be
  // disarmed anywhere.
  if (flies() && !on_ground_ && !force) {
    say(MavSeverity::CRITICAL, "Disarming denied: not landed");
    return core_.config.autopilot == Autopilot::px4 ? MavResult::DENIED : MavResult::FAILED;
  }
  armed_ = false;
  if (flies() && !on_ground_) touch_down();  // forced: it falls
  vn_ = ve_ = vd_ = 0;
  say(MavSeverity::INFO, core_.config.autopilot == Autopilot::px4 ? "Disarmed by external command" : "Disarming motors");
  return MavResult::ACCEPTED;
}

// Sets up the climb that step() carries out. Apart from ArduCopter, the vehicle need not be armed
// yet: the climb then waits until it is.
std::uint8_t FlightModel::takeoff(double alt_amsl) {
  if (!flies()) return MavResult::UNSUPPORTED;
  const double alt = std::isfinite(alt_amsl) ? alt_amsl : home_.alt + default_takeoff_altitude();
  if (core_.config.autopilot == Autopilot::ardupilot && core_.config.kind == VehicleKind::copter) {
    // ArduCopter takes off only in GUIDED, armed, from the ground.
    if (behaviour_ != Behaviour::guided || !armed_ || !on_ground_) return MavResult::FAILED;
  } else {
    switch_to(Behaviour::takeoff);
  }
  // Comes after switch_to(), because enter() puts in the default altitude and may mark the takeoff
  // as done. The goal is at least 1 m above home, so an altitude at or below the ground still
  // gives a climb.
  takeoff_alt_ = std::max(alt, home_.alt + 1.0);
  takeoff_done_ = false;
  say(MavSeverity::INFO, "Takeoff to " + std::to_string(static_cast<int>(std::lround(takeoff_alt_ - home_.alt))) + " m");
  return MavResult::ACCEPTED;
}

// A rover has nothing to descend from and just holds, while a sub comes up to the surface.
std::uint8_t FlightModel::land() {
  switch (core_.config.kind) {
    case VehicleKind::rover: switch_to(Behaviour::hold); break;
    case VehicleKind::sub: switch_to(Behaviour::surface); break;
    default: switch_to(Behaviour::land); break;
  }
  return MavResult::ACCEPTED;
}

std::uint8_t FlightModel::return_home() {
  if (core_.config.kind == VehicleKind::sub) return MavResult::UNSUPPORTED;
  switch_to(Behaviour::return_home);
  return MavResult::ACCEPTED;
}

std::uint8_t FlightModel::reposition(GeoPoint target, bool change_mode) {
  // If either coordinate is missing, both are taken from the present position, which leaves a pure
  // altitude change.
  if (!std::isfinite(target.lat) || !std::isfinite(target.lon)) {
    target.lat = position_.lat;
    target.lon = position_.lon;
  }
  if (!std::isfinite(target.alt)) target.alt = position_.alt;
  const bool px4 = core_.config.autopilot == Autopilot::px4;
  if (flies() && (on_ground_ || !armed_)) return px4 ? MavResult::DENIED : MavResult::FAILED;
  if (px4) {
    switch_to(Behaviour::hold);
  } else if (behaviour_ != Behaviour::guided) {
    if (!change_mode) return MavResult::DENIED;
    switch_to(Behaviour::guided);
  }
  // Set after the mode change, since entering hold or guided puts the present position into
  // target_.
  target_ = target;
  has_target_ = true;
  return MavResult::ACCEPTED;
}

// Takes a streamed setpoint only in the mode that follows such setpoints, and leaves the mode
// alone. False tells the caller that it was ignored.
bool FlightModel::position_target(GeoPoint target) {
  const bool follows = core_.config.autopilot == Autopilot::px4
                           ? px4_main_mode(custom_mode_) == Px4MainMode::OFFBOARD
                           : behaviour_ == Behaviour::guided;
  if (!follows) return false;
  target_ = target;
  has_target_ = true;
  return true;
}

std::uint8_t FlightModel::change_altitude(double alt_amsl) {
  if (!flies() && core_.config.kind != VehicleKind::sub) return MavResult::UNSUPPORTED;
  if (!std::isfinite(alt_amsl)) return MavResult::DENIED;
  if (flies() && (on_ground_ || !armed_)) return MavResult::DENIED;
  // Only the altitude changes: the vehicle keeps its mode and its horizontal target. A waypoint
  // still being approached takes its altitude from the mission item, not from here.
  target_.alt = alt_amsl;
  return MavResult::ACCEPTED;
}

std::uint8_t FlightModel::change_speed(double metres_per_second) {
  // An unusable speed is ignored but still accepted, and the previous speed stays.
  if (std::isfinite(metres_per_second) && metres_per_second > 0) speed_override_ = metres_per_second;
  return MavResult::ACCEPTED;
}

std::uint8_t FlightModel::start_mission(std::uint16_t first) {
  const std::uint16_t start = missions_.first_mission_item();
  // Items before the first mission item do not count, so a list holding nothing else is treated as
  // no mission.
  if (missions_.mission_size() <= start) {
    say(MavSeverity::CRITICAL, "Mission rejected: no mission");
    return core_.config.autopilot == Autopilot::px4 ? MavResult::DENIED : MavResult::FAILED;
  }
  // Has to be set before the switch: enter() keeps an index that is already valid.
  mission_seq_ = first >= start && first < missions_.mission_size() ? first : start;
  switch_to(Behaviour::mission);
  if (events_.current_changed) events_.current_changed();
  return MavResult::ACCEPTED;
}

std::uint8_t FlightModel::pause_mission(bool pause) {
  if (behaviour_ != Behaviour::mission) return MavResult::DENIED;
  mission_paused_ = pause;
  // Gives run_mission() a place to hold while paused. Nothing is lost for a waypoint not yet
  // reached, as its position is read from the item again on continuing.
  hold_here();
  return MavResult::ACCEPTED;
}

void FlightModel::set_mission_current(std::uint16_t seq) {
  // Only the lower end is limited here; with an index past the end run_mission() flies no item and
  // holds.
  mission_seq_ = std::max(seq, missions_.first_mission_item());
  item_reached_ = false;
  mission_done_ = false;
  return_phase_ = ReturnPhase::done;
  if (events_.current_changed) events_.current_changed();
}

// Goes back to the first item, because the old index may not exist in the new mission.
void FlightModel::mission_replaced() {
  mission_seq_ = missions_.first_mission_item();
  item_reached_ = false;
  mission_done_ = false;
  if (events_.current_changed) events_.current_changed();
}

// ---- motion ----

bool FlightModel::move_towards(const GeoPoint& target, double speed, double dt) {
  const NorthEast d = offset_between(position_, target);
  const double dist = std::hypot(d.north, d.east);
  // Never further than the distance left, so the target is not overshot: 10 m away at 5 m/s and
  // 0.1 s the step is 0.5 m, but 0.2 m away it is 0.2 m.
  const double step = std::min(dist, speed * dt);
  // On top of the target there is no direction, and dividing by the distance would give NaN.
  const double north = dist > 1e-9 ? d.north / dist * step : 0;
  const double east = dist > 1e-9 ? d.east / dist * step : 0;
  const double alt_before = position_.alt;
  position_ = moved_by(position_, north, east);
  if (core_.config.kind != VehicleKind::rover) {
    const double dz = target.alt - position_.alt;
    const double rate = dz > 0 ? climb_rate() : descent_rate();
    // Height moves independently of the horizontal path, by at most one step of the climb or
    // descent rate.
    position_.alt += std::clamp(dz, -rate * dt, rate * dt);
    // A sub cannot rise above the surface, and the next line keeps aircraft from sinking below the
    // ground.
    if (core_.config.kind == VehicleKind::sub) position_.alt = std::min(position_.alt, home_.alt);
    if (flies()) position_.alt = std::max(position_.alt, home_.alt);
  }
  // Velocities come from the distance really covered, so they fall as the target is reached. dt
  // must not be zero, which step() ensures.
  vn_ = north / dt;
  ve_ = east / dt;
  // Positive is down, hence the sign.
  vd_ = -(position_.alt - alt_before) / dt;
  // Below a millimetre the old heading stays, or a vehicle at rest would snap to north. The added
  // 360 turns -90 into 270 degrees.
  if (step > 1e-3) heading_ = std::fmod(std::atan2(east, north) * kRadToDeg + 360.0, 360.0);
  pitch_ = -0.15 * std::min(1.0, ground_speed() / std::max(1.0, cruise_speed()));
  roll_ = 0;
  // Arrival needs both the horizontal and the vertical distance to be under 0.3 m.
  return dist - step < 0.3 && std::abs(target.alt - position_.alt) < 0.3;
}

// Circles clockwise by steering for a point on the circle ahead of the present bearing from the
// centre. From outside or inside the circle this also leads the plane onto it.
void FlightModel::orbit(const GeoPoint& centre, double dt) {
  const NorthEast d = offset_between(centre, position_);
  const double angle = std::atan2(d.east, d.north);
  // At 18 m/s and 0.1 s one step is only 0.0225 rad, so the 0.3 minimum applies. The aim then lies
  // about 24 m along the circle, well beyond one step.
  const double lead = std::max(0.3, cruise_speed() * dt / kPlaneOrbitRadius);
  GeoPoint next = moved_by(centre, kPlaneOrbitRadius * std::cos(angle + lead), kPlaneOrbitRadius * std::sin(angle + lead));
  next.alt = centre.alt;
  move_towards(next, cruise_speed(), dt);
  // After move_towards(), which levels the roll.
  roll_ = 0.35;
}

// A plane cannot stand still, so it circles the point; the others fly to it and stay.
void FlightModel::hold_at(const GeoPoint& point, double dt) {
  if (core_.config.kind == VehicleKind::plane) {
    orbit(point, dt);
  } else {
    move_towards(point, cruise_speed(), dt);
  }
}

void FlightModel::climb_to(double alt, double dt) {
  GeoPoint target = position_;
  target.alt = alt;
  if (core_.config.kind == VehicleKind::plane) {
    // A plane climbs out straight ahead.
    const double h = heading_ / kRadToDeg;
    // Two steps ahead, so the plane does not reach the point within this step and keeps its full
    // speed and heading.
    target = moved_by(position_, std::cos(h) * cruise_speed() * dt * 2, std::sin(h) * cruise_speed() * dt * 2);
    target.alt = alt;
    move_towards(target, cruise_speed(), dt);
    return;
  }
  // With zero speed only the altitude changes.
  move_towards(target, 0, dt);
}

void FlightModel::descend_and_land(double dt) {
  landing_ = true;
  // No more than the height left, so the last step ends at ground level instead of below it.
  const double step = std::min(land_speed() * dt, position_.alt - home_.alt);
  if (core_.config.kind == VehicleKind::plane) {
    const double h = heading_ / kRadToDeg;
    // A plane keeps rolling forward at 12 m/s along its heading while it sinks.
    position_ = moved_by(position_, std::cos(h) * 12.0 * dt, std::sin(h) * 12.0 * dt);
    vn_ = std::cos(h) * 12.0;
    ve_ = std::sin(h) * 12.0;
  } else {
    vn_ = ve_ = 0;
  }
  position_.alt -= step;
  vd_ = step / dt;
  // The centimetre of margin absorbs rounding in the subtraction above.
  if (position_.alt <= home_.alt + 0.01) {
    touch_down();
    say(MavSeverity::INFO, "Landing detected");
  }
}

// Puts the vehicle at rest on the ground and clears the flight flags. Marking the takeoff as done
// keeps step() from climbing away again, and hold_here() runs last so that the target takes the
// ground altitude.
void FlightModel::touch_down() {
  position_.alt = home_.alt;
  on_ground_ = true;
  landing_ = false;
  takeoff_done_ = true;
  ground_time_ = 0;
  vn_ = ve_ = vd_ = 0;
  roll_ = pitch_ = 0;
  hold_here();
}

// Works through climb, cruise and descend, one phase per step. The return mode and the mission's
// return item share it, and the item waits for the done phase.
void FlightModel::run_return(double dt) {
  switch (return_phase_) {
    case ReturnPhase::climb: {
      const double alt = home_.alt + return_altitude();
      if (!flies() || position_.alt >= alt - 0.5) {
        return_phase_ = ReturnPhase::cruise;
        target_ = home_;
        // An aircraft already above the return altitude keeps its height: with home at 488 m and a
        // return altitude of 15 m it cruises at 503 m, but from 520 m it stays at 520 m.
        target_.alt = flies() ? std::max(position_.alt, alt) : position_.alt;
        has_target_ = true;
      } else {
        climb_to(alt, dt);
      }
      break;
    }
    case ReturnPhase::cruise: {
      const bool there = horizontal_distance(position_, target_) < std::max(1.0, acceptance_radius() / 2);
      if (core_.config.kind == VehicleKind::plane) {
        // In return mode the circling goes on without end. Within a mission the plane heads
        // straight for home, because on an 80 m circle it would not come within the default 45 m
        // that counts as there.
        if (there || behaviour_ == Behaviour::return_home) {
          hold_at(target_, dt);  // a plane circles over home
        } else {
          move_towards(target_, cruise_speed(), dt);
        }
        if (there && behaviour_ == Behaviour::mission) return_phase_ = ReturnPhase::done;
        break;
      }
      if (move_towards(target_, cruise_speed(), dt) || there) {
        // Aircraft still have to land; a rover or sub has finished when it gets there.
        return_phase_ = flies() ? ReturnPhase::descend : ReturnPhase::done;
        if (!flies()) hold_here();
      }
      break;
    }
    case ReturnPhase::descend:
      descend_and_land(dt);
      if (on_ground_) return_phase_ = ReturnPhase::done;
      break;
    case ReturnPhase::done:
      if (!on_ground_ || !flies()) hold_at(target_, dt);
      break;
  }
}

GeoPoint FlightModel::item_position(const MissionItemInt& item) const {
  GeoPoint p = position_;
  if (is_global_frame(item.frame)) {
    // Both coordinates zero mean the present position, so such an item changes only the altitude.
    // Items in a non-global frame keep the present position altogether.
    if (item.x != 0 || item.y != 0) {
      p.lat = item.x / 1e7;
      p.lon = item.y / 1e7;
    }
    const bool absolute = item.frame == MavFrame::GLOBAL || item.frame == MavFrame::GLOBAL_INT;
    p.alt = absolute ? item.z : home_.alt + item.z;
  }
  // move_towards() does not change a rover's altitude, so a different one here would keep it from
  // ever arriving exactly.
  if (core_.config.kind == VehicleKind::rover) p.alt = position_.alt;
  return p;
}

void FlightModel::next_mission_item() {
  ++mission_seq_;
  item_reached_ = false;
  return_phase_ = ReturnPhase::done;
  if (mission_seq_ >= missions_.mission_size()) {
    // The index goes back to the last item so that it stays valid, and mission_done_ marks the end
    // instead. The subtraction needs a mission with at least one item.
    mission_seq_ = static_cast<std::uint16_t>(missions_.mission_size() - 1);
    mission_done_ = true;
    say(MavSeverity::INFO, "Mission finished");
    if (core_.config.autopilot == Autopilot::px4) {
      switch_to(Behaviour::hold);
    } else {
      hold_here();
    }
    return;
  }
  if (events_.current_changed) events_.current_changed();
}

// Works on the current item for one step. Moving on only changes the index, so the next item
// starts with the next step.
void FlightModel::run_mission(double dt) {
  if (mission_paused_ || mission_done_ || mission_seq_ >= missions_.mission_size()) {
    if (!on_ground_ || !flies()) hold_at(target_, dt);
    return;
  }
  const MissionItemInt item = missions_.mission_item(mission_seq_);
  const GeoPoint where = item_position(item);
  switch (item.command) {
    case MavCmd::NAV_TAKEOFF:
    case MavCmd::NAV_VTOL_TAKEOFF:
      // Leaves the climb to step(), which goes on until takeoff_done_ is set again and then
      // returns here. It stops within 0.3 m of the goal, inside the 0.5 m allowed here; a tighter
      // limit here could start the climb over and over.
      if (flies() && position_.alt < where.alt - 0.5) {
        takeoff_alt_ = where.alt;
        takeoff_done_ = false;
        on_ground_ = false;
        return;
      }
      if (events_.item_reached) events_.item_reached(mission_seq_);
      next_mission_item();
      return;
    case MavCmd::NAV_WAYPOINT:
    case MavCmd::NAV_SPLINE_WAYPOINT:
    case MavCmd::NAV_LOITER_UNLIM:
    case MavCmd::NAV_LOITER_TURNS:
    case MavCmd::NAV_LOITER_TIME:
    case MavCmd::NAV_LOITER_TO_ALT: {
      if (flies() && on_ground_) {  // climb first, as both autopilots do
        // At least the default takeoff altitude, even if the waypoint is lower.
        takeoff_alt_ = std::max(where.alt, home_.alt + default_takeoff_altitude());
        takeoff_done_ = false;
        on_ground_ = false;
        return;
      }
      if (!item_reached_) {
        // The move is made first in any case; the acceptance radius then lets a vehicle count as
        // arrived without hitting the point, which matters for a plane with its 90 m default.
        const bool arrived = move_towards(where, cruise_speed(), dt) ||
                             (horizontal_distance(position_, where) < acceptance_radius() &&
                              std::abs(position_.alt - where.alt) < 1.0);
        if (arrived) {
          item_reached_ = true;
          const bool timed = item.command == MavCmd::NAV_WAYPOINT || item.command == MavCmd::NAV_LOITER_TIME;
          // param1 is a hold time in seconds only for these two commands. The others get 0 and
          // move on after one step of holding, apart from the unlimited loiter.
          item_hold_left_ = timed ? std::max(0.0f, item.param1) : 0.0;
          target_ = where;
          if (events_.item_reached) events_.item_reached(mission_seq_);
        }
        return;
      }
      hold_at(target_, dt);
      if (item.command == MavCmd::NAV_LOITER_UNLIM) return;
      item_hold_left_ -= dt;
      if (item_hold_left_ <= 0) next_mission_item();
      return;
    }
    case MavCmd::NAV_LAND:
    case MavCmd::NAV_VTOL_LAND: {
      // After touchdown the index stays on the landing item, and mission_done_ lets step() disarm
      // the vehicle.
      if (on_ground_ && flies()) {
        if (events_.item_reached) events_.item_reached(mission_seq_);
        mission_done_ = true;
        return;
      }
      GeoPoint above = where;
      above.alt = position_.alt;
      // First over the landing point at the present height, then down. Once the descent has begun
      // landing_ keeps it going, as a plane moves on past the point while it sinks.
      if (horizontal_distance(position_, above) > 1.0 && !landing_) {
        move_towards(above, cruise_speed(), dt);
      } else if (flies()) {
        descend_and_land(dt);
      } else {
        next_mission_item();
      }
      return;
    }
    case MavCmd::NAV_RETURN_TO_LAUNCH:
      // item_reached_ tells a return that has not begun from one that has finished, since both are
      // in the done phase; without it the return would start again.
      if (return_phase_ == ReturnPhase::done && !item_reached_) {
        return_phase_ = ReturnPhase::climb;
        item_reached_ = true;  // started
      }
      run_return(dt);
      if (return_phase_ == ReturnPhase::done) {
        mission_done_ = true;
        if (events_.item_reached) events_.item_reached(mission_seq_);
      }
      return;
    case MavCmd::DO_CHANGE_SPEED:
      change_speed(item.param2);
      next_mission_item();
      return;
    default:  // DO_ and CONDITION_ items take effect at once here
      next_mission_item();
      return;
  }
}

// Advances the vehicle by one time step, with the first state that applies deciding: disarmed,
// taking off, on the ground, then the behaviour. A duration of zero or less is ignored, since
// velocities are divided by it.
void FlightModel::step(SimDuration duration) {
  const double dt = seconds(duration);
  if (dt <= 0) return;
  update_battery(dt);
  if (!armed_) {
    vn_ = ve_ = vd_ = 0;
    roll_ = pitch_ = 0;
    return;
  }
  // The climb comes before the behaviour, so a takeoff ordered in guided mode or by a mission item
  // is finished before anything else moves the vehicle.
  if (!takeoff_done_ && flies()) {
    on_ground_ = false;
    climb_to(takeoff_alt_, dt);
    if (std::abs(position_.alt - takeoff_alt_) < 0.3) {
      takeoff_done_ = true;
      // Fixes the hold point at the top of the climb, where a copter in guided mode then stays.
      hold_here();
      say(MavSeverity::INFO, "Takeoff complete");
      if (behaviour_ == Behaviour::takeoff && core_.config.autopilot == Autopilot::px4) switch_to(Behaviour::hold);
    }
    return;
  }
  if (flies() && on_ground_) {
    vn_ = ve_ = vd_ = 0;
    // Only a mission can lift a grounded aircraft from here, by clearing on_ground_ and
    // takeoff_done_; the next step then climbs.
    if (behaviour_ == Behaviour::mission) run_mission(dt);
    // Time on the ground counts in every behaviour, but only a landing, a return or a finished
    // mission leads to the disarm. An aircraft armed on the ground in a hold mode stays armed.
    ground_time_ += dt;
    // Both autopilots disarm a little after they land.
    if (on_ground_ && takeoff_done_ && ground_time_ >= kDisarmAfterLanding && (behaviour_ == Behaviour::land ||
        behaviour_ == Behaviour::return_home || (behaviour_ == Behaviour::mission && mission_done_))) {
      armed_ = false;
      say(MavSeverity::INFO, core_.config.autopilot == Autopilot::px4 ? "Disarmed by landing" : "Disarming motors");
    }
    return;
  }
  switch (behaviour_) {
    case Behaviour::manual:
    case Behaviour::hold:
    case Behaviour::guided:
    case Behaviour::takeoff:
    case Behaviour::surface:
      hold_at(target_, dt);
      break;
    case Behaviour::land:
      // Rovers and subs have no descent here; land() gives them hold or surface instead.
      if (flies()) descend_and_land(dt);
      break;
    case Behaviour::return_home:
      run_return(dt);
      break;
    case Behaviour::mission:
      run_mission(dt);
      break;
  }
}

}  // namespace kestrix::sim
