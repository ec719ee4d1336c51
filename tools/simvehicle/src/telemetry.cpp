/*
 * Turns the simulated vehicle's state into MAVLink messages, with one builder method per message.
 * send() maps an id to its builder, which fills a fresh message from the flight model, mission
 * server, motor test and core clock, converts to the wire's units and hands it to the core. The
 * only state kept between sends is the sensor masks and the RC channel overrides, which last until
 * they are set again. Quantities the simulation does not model go out as fixed values.
 */
#include "telemetry.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "mavlink/enums.h"
#include "mavlink/messages.h"

namespace kestrix::sim {

using namespace mavlink;

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// Rounds to the nearest step instead of cutting off: 47.39774191 degrees becomes 473977419. Even
// 180 degrees gives 1800000000, which still fits 32 bits.
std::int32_t deg_e7(double deg) { return static_cast<std::int32_t>(std::lround(deg * 1e7)); }
std::int32_t mm(double metres) { return static_cast<std::int32_t>(std::lround(metres * 1000.0)); }
// The 16-bit result holds speeds up to 327.67 m/s either way; 12.34 m/s becomes 1234.
std::int16_t cm_s(double metres_per_second) { return static_cast<std::int16_t>(std::lround(metres_per_second * 100.0)); }

// Brings an angle into -pi..pi by whole turns: a heading of 270 degrees, 4.71 rad, becomes -1.57.
// Both end points are left as they are.
double wrap_pi(double rad) {
  while (rad > std::numbers::pi) rad -= 2 * std::numbers::pi;
  while (rad < -std::numbers::pi) rad += 2 * std::numbers::pi;
  return rad;
}

// Quaternion of a roll/pitch/yaw attitude (aerospace sequence).
std::array<float, 4> quaternion(double roll, double pitch, double yaw) {
  // Quaternions work with half angles. The result is ordered w, x, y, z, so a level vehicle facing
  // north gives {1, 0, 0, 0} and one facing east about {0.707, 0, 0, 0.707}.
  const double cr = std::cos(roll / 2), sr = std::sin(roll / 2);
  const double cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
  const double cy = std::cos(yaw / 2), sy = std::sin(yaw / 2);
  return {static_cast<float>(cr * cp * cy + sr * sp * sy), static_cast<float>(sr * cp * cy - cr * sp * sy),
          static_cast<float>(cr * sp * cy + sr * cp * sy), static_cast<float>(cr * cp * sy - sr * sp * cy)};
}

// Starting value of all three SYS_STATUS masks, so until set_sensor_masks() is called every listed
// sensor is present, enabled and healthy.
constexpr std::uint32_t kSensors =
    MavSysStatusSensor::SENSOR_3D_GYRO | MavSysStatusSensor::SENSOR_3D_ACCEL | MavSysStatusSensor::SENSOR_3D_MAG |
    MavSysStatusSensor::SENSOR_ABSOLUTE_PRESSURE | MavSysStatusSensor::SENSOR_GPS |
    MavSysStatusSensor::SENSOR_ANGULAR_RATE_CONTROL | MavSysStatusSensor::SENSOR_ATTITUDE_STABILIZATION |
    MavSysStatusSensor::SENSOR_YAW_POSITION | MavSysStatusSensor::SENSOR_Z_ALTITUDE_CONTROL |
    MavSysStatusSensor::SENSOR_XY_POSITION_CONTROL | MavSysStatusSensor::SENSOR_MOTOR_OUTPUTS |
    MavSysStatusSensor::SENSOR_RC_RECEIVER | MavSysStatusSensor::AHRS | MavSysStatusSensor::SENSOR_BATTERY |
    MavSysStatusSensor::PREARM_CHECK;

}  // namespace

// Keeps references, not copies, so the four objects must outlive this one and each message shows
// their state at the moment it is sent.
Telemetry::Telemetry(VehicleCore& core, const FlightModel& flight, const MissionServer& missions,
                     const MotorTest& motors)
    : core_(core),
      flight_(flight),
      missions_(missions),
      motors_(motors),
      sensors_present_(kSensors),
      sensors_enabled_(kSensors),
      sensors_health_(kSensors) {}

// Sends nothing by itself; the next SYS_STATUS carries the new masks. They are not checked against
// each other, so a sensor can be reported healthy without being present.
void Telemetry::set_sensor_masks(std::uint32_t present, std::uint32_t enabled, std::uint32_t health) {
  sensors_present_ = present;
  sensors_enabled_ = enabled;
  sensors_health_ = health;
}

// Lists the ids a ground station may set an interval for, as
// TelemetryStreams::set_message_interval() refuses the others. A new message needs a case here as
// well as in send(). The two newer-dialect ids are handled by send() but answered with false here.
bool Telemetry::builds(std::uint32_t id) noexcept {
  switch (id) {
    case Heartbeat::kId:
    case SysStatus::kId:
    case GpsRawInt::kId:
    case Attitude::kId:
    case AttitudeTarget::kId:
    case GlobalPositionInt::kId:
    case LocalPositionNed::kId:
    case PositionTargetLocalNed::kId:
    case VfrHud::kId:
    case BatteryStatus::kId:
    case ExtendedSysState::kId:
    case HomePosition::kId:
    case RcChannels::kId:
    case ServoOutputRaw::kId:
    case MissionCurrent::kId:
    case AutopilotVersion::kId:
    case Meminfo::kId:
    case PowerStatus::kId:
    case Ahrs2::kId:
    case SystemTime::kId:
    case Vibration::kId:
    case EkfStatusReport::kId:
    case NavControllerOutput::kId:
      return true;
    default:
      return false;
  }
}

// Builds and sends at once, whatever the stream rates are. An unknown id sends nothing and returns
// false.
bool Telemetry::send(std::uint32_t id) {
  switch (id) {
    case Heartbeat::kId: heartbeat(); return true;
    case SysStatus::kId: sys_status(); return true;
    case GpsRawInt::kId: gps_raw_int(); return true;
    case Attitude::kId: attitude(); return true;
    case AttitudeTarget::kId: attitude_target(); return true;
    case GlobalPositionInt::kId: global_position_int(); return true;
    case LocalPositionNed::kId: local_position_ned(); return true;
    case PositionTargetLocalNed::kId: position_target_local_ned(); return true;
    case VfrHud::kId: vfr_hud(); return true;
    case BatteryStatus::kId: battery_status(); return true;
    case ExtendedSysState::kId: extended_sys_state(); return true;
    case HomePosition::kId: home_position(); return true;
    case RcChannels::kId: rc_channels(); return true;
    case ServoOutputRaw::kId: servo_output_raw(); return true;
    case MissionCurrent::kId: mission_current(); return true;
    case AutopilotVersion::kId: autopilot_version(); return true;
    case Meminfo::kId: meminfo(); return true;
    case PowerStatus::kId: power_status(); return true;
    case Ahrs2::kId: ahrs2(); return true;
    case SystemTime::kId: system_time(); return true;
    case Vibration::kId: vibration(); return true;
    case EkfStatusReport::kId: ekf_status_report(); return true;
    case NavControllerOutput::kId: nav_controller_output(); return true;
    case kBatteryStatusV2Id: battery_status_v2(); return true;
    case kGnssIntegrityId: gnss_integrity(); return true;
    default: return false;
  }
}

void Telemetry::heartbeat() {
  Heartbeat m;
  switch (core_.config.kind) {
    case VehicleKind::copter: m.type = MavType::QUADROTOR; break;
    case VehicleKind::plane: m.type = MavType::FIXED_WING; break;
    case VehicleKind::rover: m.type = MavType::GROUND_ROVER; break;
    case VehicleKind::sub: m.type = MavType::SUBMARINE; break;
  }
  // Anything other than PX4 is reported as ArduPilot.
  m.autopilot = core_.config.autopilot == Autopilot::px4 ? MavAutopilot::PX4 : MavAutopilot::ARDUPILOTMEGA;
  // ArduCopter arms itself for a motor test; its state stays STANDBY.
  m.base_mode = base_mode_for(flight_.behaviour(), flight_.armed() || motors_.self_armed());
  m.custom_mode = flight_.custom_mode();
  m.system_status = flight_.armed() ? MavState::ACTIVE : MavState::STANDBY;
  core_.send(m);
}

void Telemetry::sys_status() {
  SysStatus m;
  m.onboard_control_sensors_present = sensors_present_;
  m.onboard_control_sensors_enabled = sensors_enabled_;
  m.onboard_control_sensors_health = sensors_health_;
  // The field counts tenths of a percent, so this reads as a load of 25 %.
  m.load = 250;
  // Volts to millivolts: 16.2 V becomes 16200. The unsigned 16-bit field ends at 65.535 V.
  m.voltage_battery = static_cast<std::uint16_t>(std::lround(flight_.battery_voltage() * 1000));
  // Amperes to hundredths of an ampere: 12.5 A becomes 1250.
  m.current_battery = static_cast<std::int16_t>(std::lround(flight_.battery_current() * 100));
  m.battery_remaining = static_cast<std::int8_t>(flight_.battery_remaining());
  core_.send(m);
}

void Telemetry::gps_raw_int() {
  const GeoPoint& p = flight_.position();
  GpsRawInt m;
  m.time_usec = core_.time_usec();
  m.fix_type = GpsFixType::GPS_FIX_TYPE_3D_FIX;
  m.lat = deg_e7(p.lat);
  m.lon = deg_e7(p.lon);
  m.alt = mm(p.alt);
  // Dilution of precision times 100, so 0.8 horizontally and 1.1 vertically.
  m.eph = 80;
  m.epv = 110;
  m.vel = static_cast<std::uint16_t>(std::lround(flight_.ground_speed() * 100));
  // The modulo comes after the rounding because rounding can reach a full turn: 359.996 degrees
  // becomes 36000, which must go out as 0.
  m.cog = static_cast<std::uint16_t>(std::lround(flight_.heading_deg() * 100)) % 36000;
  m.satellites_visible = 14;
  // The ellipsoid height is modelled as a constant 20 m above the reported altitude.
  m.alt_ellipsoid = mm(p.alt + 20.0);
  // Accuracies are in millimetres, and in mm/s for speed: 0.6 m, 0.9 m and 0.15 m/s.
  m.h_acc = 600;
  m.v_acc = 900;
  m.vel_acc = 150;
  m.hdg_acc = 0;
  core_.send(m);
}

void Telemetry::attitude() {
  Attitude m;
  m.time_boot_ms = core_.time_boot_ms();
  m.roll = static_cast<float>(flight_.roll());
  m.pitch = static_cast<float>(flight_.pitch());
  // The model gives roll and pitch in radians but heading in degrees, so only yaw is converted. It
  // is wrapped because ATTITUDE carries yaw as -pi..pi.
  m.yaw = static_cast<float>(wrap_pi(flight_.heading_deg() * kDegToRad));
  core_.send(m);
}

void Telemetry::attitude_target() {
  AttitudeTarget m;
  m.time_boot_ms = core_.time_boot_ms();
  // The target is the vehicle's present attitude, so a ground station comparing this with ATTITUDE
  // sees no control error.
  m.q = quaternion(flight_.roll(), flight_.pitch(), wrap_pi(flight_.heading_deg() * kDegToRad));
  // Throttle is a percentage in the model and 0..1 on the wire: 55 becomes 0.55.
  m.thrust = static_cast<float>(flight_.throttle() / 100.0);
  core_.send(m);
}

void Telemetry::global_position_int() {
  const GeoPoint& p = flight_.position();
  GlobalPositionInt m;
  m.time_boot_ms = core_.time_boot_ms();
  m.lat = deg_e7(p.lat);
  m.lon = deg_e7(p.lon);
  m.alt = mm(p.alt);
  // Height above home, not above ground: at 538 m with home at 488 m this is 50000.
  m.relative_alt = mm(p.alt - flight_.home().alt);
  m.vx = cm_s(flight_.velocity_north());
  m.vy = cm_s(flight_.velocity_east());
  m.vz = cm_s(flight_.velocity_down());
  m.hdg = static_cast<std::uint16_t>(std::lround(flight_.heading_deg() * 100)) % 36000;
  core_.send(m);
}

void Telemetry::local_position_ned() {
  const NorthEast ne = offset_between(flight_.home(), flight_.position());
  LocalPositionNed m;
  m.time_boot_ms = core_.time_boot_ms();
  m.x = static_cast<float>(ne.north);
  m.y = static_cast<float>(ne.east);
  // The down axis is positive towards the ground, hence home minus position: 50 m above home gives
  // -50.
  m.z = static_cast<float>(flight_.home().alt - flight_.position().alt);
  m.vx = static_cast<float>(flight_.velocity_north());
  m.vy = static_cast<float>(flight_.velocity_east());
  m.vz = static_cast<float>(flight_.velocity_down());
  core_.send(m);
}

void Telemetry::position_target_local_ned() {
  // Without a target the vehicle's own position stands in, so the message can always be built and
  // shows no distance left to go.
  const GeoPoint& target = flight_.has_target() ? flight_.target() : flight_.position();
  const NorthEast ne = offset_between(flight_.home(), target);
  PositionTargetLocalNed m;
  m.time_boot_ms = core_.time_boot_ms();
  m.coordinate_frame = MavFrame::LOCAL_NED;
  // Tells the receiver to disregard the acceleration and yaw rate fields, which are not filled in
  // here.
  m.type_mask = PositionTargetTypemask::AX_IGNORE | PositionTargetTypemask::AY_IGNORE |
                PositionTargetTypemask::AZ_IGNORE | PositionTargetTypemask::YAW_RATE_IGNORE;
  m.x = static_cast<float>(ne.north);
  m.y = static_cast<float>(ne.east);
  m.z = static_cast<float>(flight_.home().alt - target.alt);
  m.yaw = static_cast<float>(wrap_pi(flight_.heading_deg() * kDegToRad));
  core_.send(m);
}

void Telemetry::vfr_hud() {
  VfrHud m;
  m.groundspeed = static_cast<float>(flight_.ground_speed());
  // No wind is modelled, so the speed through the air equals the speed over ground.
  m.airspeed = m.groundspeed;
  // Rounding before the modulo turns 359.6 into 360 and then into 0, which keeps the result in
  // 0..359.
  m.heading = static_cast<std::int16_t>(std::lround(flight_.heading_deg())) % 360;
  m.throttle = static_cast<std::uint16_t>(std::lround(flight_.throttle()));
  m.alt = static_cast<float>(flight_.position().alt);
  // Climb is positive upwards while the model's vertical velocity is positive downwards.
  m.climb = static_cast<float>(-flight_.velocity_down());
  core_.send(m);
}

void Telemetry::battery_status() {
  BatteryStatus m;
  m.battery_function = MavBatteryFunction::ALL;
  m.type = MavBatteryType::LIPO;
  // Hundredths of a degree Celsius, so 25 degrees.
  m.temperature = 2500;
  // UINT16_MAX marks a cell as absent. The whole pack voltage then goes into the first entry, so a
  // receiver that adds up the valid cells gets the right total.
  m.voltages.fill(UINT16_MAX);
  m.voltages[0] = static_cast<std::uint16_t>(std::lround(flight_.battery_voltage() * 1000));
  m.current_battery = static_cast<std::int16_t>(std::lround(flight_.battery_current() * 100));
  m.current_consumed = static_cast<std::int32_t>(std::lround(flight_.battery_consumed_mah()));
  // A value of -1 says that consumed energy is not measured.
  m.energy_consumed = -1;
  m.battery_remaining = static_cast<std::int8_t>(flight_.battery_remaining());
  // Exactly 15 % already counts as low.
  m.charge_state = flight_.battery_remaining() > 15 ? MavBatteryChargeState::OK : MavBatteryChargeState::LOW;
  core_.send(m);
}

void Telemetry::extended_sys_state() {
  ExtendedSysState m;
  m.vtol_state = MavVtolState::UNDEFINED;
  m.landed_state = flight_.landed_state();
  core_.send(m);
}

void Telemetry::home_position() {
  const GeoPoint& home = flight_.home();
  HomePosition m;
  m.latitude = deg_e7(home.lat);
  m.longitude = deg_e7(home.lon);
  m.altitude = mm(home.alt);
  // The identity rotation: home carries no particular orientation.
  m.q = {1, 0, 0, 0};
  m.time_usec = core_.time_usec();
  core_.send(m);
}

void Telemetry::set_rc_channel(int channel, std::optional<std::uint16_t> pwm) {
  // Channels count from 1 and the array from 0, so channel 3 is stored at index 2. Other numbers
  // are ignored, and an empty pwm removes the override.
  if (channel >= 1 && channel <= 18) rc_set_[channel - 1] = pwm;
}

void Telemetry::rc_channels() {
  RcChannels m;
  m.time_boot_ms = core_.time_boot_ms();
  m.chancount = 16;
  // The message has one named field per channel. These pointers let the loops below index them, so
  // their order must follow the channel numbers.
  std::uint16_t* channels[] = {&m.chan1_raw,  &m.chan2_raw,  &m.chan3_raw,  &m.chan4_raw,  &m.chan5_raw,
                               &m.chan6_raw,  &m.chan7_raw,  &m.chan8_raw,  &m.chan9_raw,  &m.chan10_raw,
                               &m.chan11_raw, &m.chan12_raw, &m.chan13_raw, &m.chan14_raw, &m.chan15_raw,
                               &m.chan16_raw, &m.chan17_raw, &m.chan18_raw};
  // Channels 17 and 18 lie beyond chancount and start out as UINT16_MAX, meaning unused.
  for (int i = 0; i < 18; ++i) *channels[i] = i < 16 ? 1500 : UINT16_MAX;
  m.chan3_raw = flight_.armed() ? 1500 : 1000;  // throttle
  // Overrides come last so that they win over both the defaults and the throttle value.
  for (int i = 0; i < 18; ++i) {
    if (rc_set_[i]) *channels[i] = *rc_set_[i];
  }
  m.rssi = 220;
  core_.send(m);
}

void Telemetry::servo_output_raw() {
  ServoOutputRaw m;
  // This message has only a 32-bit time field, so the microsecond clock wraps in it about every
  // 71.6 minutes.
  m.time_usec = static_cast<std::uint32_t>(core_.time_usec());
  const auto out = servo_outputs();
  m.servo1_raw = out[0];
  m.servo2_raw = out[1];
  m.servo3_raw = out[2];
  m.servo4_raw = out[3];
  m.servo5_raw = out[4];
  m.servo6_raw = out[5];
  m.servo7_raw = out[6];
  m.servo8_raw = out[7];
  core_.send(m);
}

std::array<std::uint16_t, 8> Telemetry::servo_outputs() const {
  // While disarmed the motor test decides the outputs, which is how a running test becomes visible
  // in SERVO_OUTPUT_RAW.
  if (!flight_.armed()) return motors_.disarmed_outputs();
  std::array<std::uint16_t, 8> out{};
  // Maps throttle percent to a pulse width: 0 gives 1100, 50 gives 1500 and 100 gives 1900. The
  // first four outputs share it for every vehicle kind and the other four stay 0.
  const auto motor = static_cast<std::uint16_t>(1100 + 8 * flight_.throttle());
  out[0] = out[1] = out[2] = out[3] = motor;
  return out;
}

void Telemetry::mission_current() {
  MissionCurrent m;
  m.seq = flight_.mission_current();
  m.total = static_cast<std::uint16_t>(missions_.mission_size());
  // An empty mission is tested first, so NO_MISSION is reported even in mission mode. A loaded
  // mission counts as active only while the vehicle is flying it.
  m.mission_state = missions_.mission_size() == 0 ? MissionState::NO_MISSION
                    : flight_.behaviour() == Behaviour::mission ? MissionState::ACTIVE
                                                                 : MissionState::NOT_STARTED;
  core_.send(m);
}

void Telemetry::autopilot_version() {
  // The autopilot choice also decides how parameters travel: PX4 puts an integer's raw bytes into
  // the float field, ArduPilot converts its value to a float. A ground station reads this from the
  // capability bits, so they must match what the parameter code sends.
  const bool px4 = core_.config.autopilot == Autopilot::px4;
  AutopilotVersion m;
  m.capabilities = MavProtocolCapability::MISSION_FLOAT | MavProtocolCapability::PARAM_FLOAT |
                   MavProtocolCapability::MISSION_INT | MavProtocolCapability::COMMAND_INT |
                   MavProtocolCapability::FTP | MavProtocolCapability::SET_POSITION_TARGET_GLOBAL_INT |
                   MavProtocolCapability::MAVLINK2 | MavProtocolCapability::MISSION_FENCE |
                   MavProtocolCapability::MISSION_RALLY |
                   (px4 ? MavProtocolCapability::PARAM_ENCODE_BYTEWISE : MavProtocolCapability::PARAM_ENCODE_C_CAST);
  // major.minor.patch.type, one byte each; type 255 = official release.
  m.flight_sw_version = px4 ? 0x010F02FFu : 0x040507FFu;
  // Packed like flight_sw_version: the bytes 0x0B, 0x03 and 0x00 read as 11.3.0.
  m.os_sw_version = 0x0B0300FFu;
  m.board_version = 50;
  m.vendor_id = px4 ? 0x26AC : 0x1209;
  m.product_id = px4 ? 0x0032 : 0x5741;
  // The low half is zero before the system id is merged in, so simulated vehicles with different
  // ids also have different uids.
  m.uid = 0x4B53494D00000000ull | core_.config.sysid;
  const char* hash = px4 ? "d3c0f1a2" : "a1b2c3d4";
  // Stores the characters themselves, not the number they spell: 'd' goes out as 0x64.
  for (int i = 0; i < 8; ++i) m.flight_custom_version[i] = static_cast<std::uint8_t>(hash[i]);
  core_.send(m);
}

// ---- what real autopilots stream besides ----------------------------------------------------

void Telemetry::meminfo() {
  Meminfo m;
  m.brkval = 0;
  // The 16-bit field is held at its maximum because the real figure, 131072, fits only in
  // freemem32.
  m.freemem = 65535;
  m.freemem32 = 131072;
  core_.send(m);
}

void Telemetry::power_status() {
  PowerStatus m;
  // Both rails are in millivolts, 5.1 V and 5.0 V.
  m.Vcc = 5100;
  m.Vservo = 5000;
  m.flags = 3;  // brick and servo rail valid
  core_.send(m);
}

void Telemetry::ahrs2() {
  Ahrs2 m;
  m.roll = static_cast<float>(flight_.roll());
  m.pitch = static_cast<float>(flight_.pitch());
  // Unlike in attitude(), yaw is not wrapped here: a heading of 270 degrees goes out as 4.71.
  m.yaw = static_cast<float>(flight_.heading_deg() * std::numbers::pi / 180.0);
  m.altitude = static_cast<float>(flight_.position().alt);
  m.lat = static_cast<std::int32_t>(std::lround(flight_.position().lat * 1e7));
  m.lng = static_cast<std::int32_t>(std::lround(flight_.position().lon * 1e7));
  core_.send(m);
}

void Telemetry::system_time() {
  SystemTime m;
  // A fixed start time plus the simulation's clock, so the reported time does not depend on the
  // host's clock and advances with the simulation.
  m.time_unix_usec = 1'790'000'000'000'000ull + core_.time_usec();
  m.time_boot_ms = core_.time_boot_ms();
  core_.send(m);
}

void Telemetry::vibration() {
  Vibration m;
  m.time_usec = core_.time_usec();
  m.vibration_x = 0.8f;
  m.vibration_y = 0.9f;
  m.vibration_z = 1.4f;
  core_.send(m);
}

void Telemetry::ekf_status_report() {
  EkfStatusReport m;
  m.flags = 0x3FF;  // attitude, velocities, positions and height estimates good
  m.velocity_variance = 0.02f;
  m.pos_horiz_variance = 0.03f;
  m.pos_vert_variance = 0.02f;
  m.compass_variance = 0.01f;
  core_.send(m);
}

void Telemetry::nav_controller_output() {
  NavControllerOutput m;
  // This message wants degrees where the model holds radians. The wanted angles are simply the
  // current ones.
  m.nav_roll = static_cast<float>(flight_.roll() * 180.0 / std::numbers::pi);
  m.nav_pitch = static_cast<float>(flight_.pitch() * 180.0 / std::numbers::pi);
  m.nav_bearing = static_cast<std::int16_t>(std::lround(flight_.heading_deg()) % 360);
  // Equal bearings mean the vehicle always appears to be on course.
  m.target_bearing = m.nav_bearing;
  core_.send(m);
}

// Newer-dialect messages: only their wire facts, as a sender built from newer definitions
// would put them out. Payload bytes are plausible, not meaningful: nothing here decodes them.
void Telemetry::battery_status_v2() {
  // MAVLink mixes this per-message byte into the checksum. A receiver that knows the message
  // rejects the frame if its own value differs.
  constexpr std::uint8_t kCrcExtra = 151;
  std::array<std::uint8_t, 24> payload{};
  const auto millivolts = static_cast<std::uint32_t>(std::lround(flight_.battery_voltage() * 1000));
  // Copies the bytes in the host's order: on a little-endian machine 16200 mV is stored from
  // offset 4 as 48 3F 00 00.
  std::memcpy(payload.data() + 4, &millivolts, sizeof millivolts);
  payload[22] = 1;     // id
  payload[23] = 0xFD;  // a frame-start byte inside the payload, as real data has now and then
  core_.send_raw(kBatteryStatusV2Id, kCrcExtra, payload);
}

void Telemetry::gnss_integrity() {
  constexpr std::uint8_t kCrcExtra = 169;
  // Bytes not set below stay zero.
  std::array<std::uint8_t, 17> payload{};
  payload[0] = 0xFE;  // system errors (low byte), another frame-start byte
  payload[12] = 100;  // integrity
  core_.send_raw(kGnssIntegrityId, kCrcExtra, payload);
}

}  // namespace kestrix::sim
