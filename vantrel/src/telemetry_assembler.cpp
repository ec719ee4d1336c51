/*
 * Folds an autopilot's heartbeat and telemetry messages into one running record and hands out
 * copies of it at a limited rate. onHeartbeat() and onFrame() write fields and set `_changed`;
 * poll() tests that flag, then adds the time stamp and the combined failsafe flags. Bits in
 * `valid_mask` tell which groups of fields hold data. Failsafe bits sit in three words, one per
 * source message, so that one source can clear its own without erasing another's. Raw RC channels
 * bypass poll() and wait in `_rc` until takeRcChannels() fetches them.
 */
#include "telemetry_assembler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mavlink/enums.h"
#include "mavlink/messages.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Present and enabled but reported unhealthy.
bool failing(const mav::SysStatus& m, std::uint32_t sensor) {
    return (m.onboard_control_sensors_present & sensor) != 0 && (m.onboard_control_sensors_enabled & sensor) != 0 &&
           (m.onboard_control_sensors_health & sensor) == 0;
}

}  // namespace

TelemetryAssembler::TelemetryAssembler(KestrixVehicleId id, Duration minInterval) : _minInterval(minInterval) {
    _state.vehicle = id;
    _state.flight_mode = KESTRIX_FLIGHT_MODE_UNKNOWN;
    // Where zero would pass for a real reading, the field starts with its unknown value instead:
    // 255, NaN or -1.
    _state.gps.satellites = 255;
    _state.gps.hdop = kNaN;
    _state.battery.voltage_v = kNaN;
    _state.battery.current_a = kNaN;
    _state.battery.remaining_pct = -1;
    _state.rc_signal = 255;
    _state.airspeed_mps = kNaN;
    _state.climb_rate_mps = kNaN;
}

void TelemetryAssembler::onHeartbeat(const Vehicle& vehicle, std::int32_t standardMode) {
    _state.armed = vehicle.armed() ? 1 : 0;
    _state.flight_mode = standardMode;
    _state.system_status = vehicle.systemStatus;
    // Rebuilt from zero each time, so a critical or emergency bit goes away with the first
    // heartbeat that no longer reports it.
    _statusFlags = 0;
    if (vehicle.systemStatus == mav::MavState::CRITICAL) {
        _statusFlags |= KESTRIX_FAILSAFE_CRITICAL;
    }
    if (vehicle.systemStatus == mav::MavState::EMERGENCY) {
        _statusFlags |= KESTRIX_FAILSAFE_EMERGENCY;
    }
    // Set even when the heartbeat repeats the last one, so heartbeats alone keep records coming.
    _changed = true;
}

bool TelemetryAssembler::onFrame(const mav::Frame& frame) {
    switch (frame.msgid) {
        case mav::GlobalPositionInt::kId: {
            const auto m = *frame.decode<mav::GlobalPositionInt>();
            // Autopilots send 0, 0 until they know where they are.
            if (m.lat != 0 || m.lon != 0) {
                // Degrees arrive scaled by 1e7 and heights in millimetres: 505000000 becomes 50.5
                // degrees, 12500 becomes 12.5 m.
                _state.latitude_deg = m.lat / 1e7;
                _state.longitude_deg = m.lon / 1e7;
                _state.altitude_m = static_cast<float>(m.relative_alt / 1000.0);
                _state.valid_mask |= KESTRIX_STATE_POSITION;
            } else {
                // The old coordinates stay in the record; without this bit latitude() and
                // longitude() return nothing.
                _state.valid_mask &= ~std::uint64_t{KESTRIX_STATE_POSITION};
            }
            // UINT16_MAX means unknown. Value and bit are then left alone, because VFR_HUD fills
            // the same field and may have supplied a good heading.
            if (m.hdg != UINT16_MAX) {
                _state.heading_deg = static_cast<float>(m.hdg / 100.0);
                _state.valid_mask |= KESTRIX_STATE_HEADING;
            }
            break;
        }
        case mav::Attitude::kId: {
            const auto m = *frame.decode<mav::Attitude>();
            _state.roll_rad = m.roll;
            _state.pitch_rad = m.pitch;
            _state.yaw_rad = m.yaw;
            _state.valid_mask |= KESTRIX_STATE_ATTITUDE;
            break;
        }
        case mav::VfrHud::kId: {
            const auto m = *frame.decode<mav::VfrHud>();
            _state.ground_speed_mps = m.groundspeed;
            _state.airspeed_mps = m.airspeed;
            _state.climb_rate_mps = m.climb;
            _state.heading_deg = static_cast<float>(m.heading);
            _state.valid_mask |= KESTRIX_STATE_GROUND_SPEED | KESTRIX_STATE_AIRSPEED | KESTRIX_STATE_CLIMB |
                                 KESTRIX_STATE_HEADING;
            break;
        }
        case mav::GpsRawInt::kId: {
            const auto m = *frame.decode<mav::GpsRawInt>();
            _state.gps.fix_type = m.fix_type;
            _state.gps.satellites = m.satellites_visible;  // 255 = unknown, as in the record
            _state.gps.rtk_fixed = m.fix_type == mav::GpsFixType::RTK_FIXED ? 1 : 0;
            // Sent in hundredths, so 121 becomes 1.21.
            _state.gps.hdop = m.eph == UINT16_MAX ? kNaN : static_cast<float>(m.eph / 100.0);
            _state.valid_mask |= KESTRIX_STATE_GPS;
            break;
        }
        case mav::HomePosition::kId: {
            const auto m = *frame.decode<mav::HomePosition>();
            _state.home_latitude_deg = m.latitude / 1e7;
            _state.home_longitude_deg = m.longitude / 1e7;
            _state.home_altitude_m = static_cast<float>(m.altitude / 1000.0);
            _state.valid_mask |= KESTRIX_STATE_HOME;
            break;
        }
        case mav::SysStatus::kId:
            onSysStatus(frame);
            break;
        case mav::BatteryStatus::kId:
            onBatteryStatus(frame);
            break;
        case mav::ExtendedSysState::kId:
            _vtolState = frame.decode<mav::ExtendedSysState>()->vtol_state;
            // The VTOL state is read through vtolState() and is not in the record, so it does not
            // make a new one due.
            return false;
        case mav::RcChannels::kId:
            onRcChannels(frame);
            break;
        default:
            return false;
    }
    _changed = true;
    return true;
}

void TelemetryAssembler::onSysStatus(const mav::Frame& frame) {
    const auto m = *frame.decode<mav::SysStatus>();
    _sensorFlags = 0;
    if (failing(m, mav::MavSysStatusSensor::SENSOR_RC_RECEIVER)) {
        _sensorFlags |= KESTRIX_FAILSAFE_RC;
    }
    if (failing(m, mav::MavSysStatusSensor::SENSOR_GPS)) {
        _sensorFlags |= KESTRIX_FAILSAFE_GPS;
    }
    if (failing(m, mav::MavSysStatusSensor::SENSOR_BATTERY)) {
        _sensorFlags |= KESTRIX_FAILSAFE_BATTERY;
    }
    // Once the first battery has sent a BATTERY_STATUS, only the figures below are skipped; the
    // sensor flags above still follow every SYS_STATUS.
    if (_batteryStatusSeen) {
        return;
    }
    KestrixBatteryInfo& battery = _state.battery;
    // Millivolts and hundredths of an ampere: 11800 becomes 11.8 V and 1250 becomes 12.5 A. A
    // negative current becomes NaN.
    battery.voltage_v = m.voltage_battery == UINT16_MAX ? kNaN : static_cast<float>(m.voltage_battery / 1000.0);
    battery.current_a = m.current_battery < 0 ? kNaN : static_cast<float>(m.current_battery / 100.0);
    battery.remaining_pct = m.battery_remaining;
    // A message with all three values unknown does not set the bit, but does not withdraw one set
    // earlier either.
    if (!std::isnan(battery.voltage_v) || !std::isnan(battery.current_a) || battery.remaining_pct >= 0) {
        _state.valid_mask |= KESTRIX_STATE_BATTERY;
    }
}

void TelemetryAssembler::onBatteryStatus(const mav::Frame& frame) {
    const auto m = *frame.decode<mav::BatteryStatus>();
    // Leaving before `_batteryStatusSeen` is set keeps SYS_STATUS as the source for a vehicle that
    // reports only other battery ids.
    if (m.id != 0) {
        return;  // the record holds the first battery
    }
    _batteryStatusSeen = true;
    // Cells, or the whole pack in the first cell (continued in the second past 65534 mV).
    std::uint32_t millivolts = 0;
    bool known = false;
    // Summing serves both layouts. Cells of 4100, 4080 and 4090 with the rest UINT16_MAX give
    // 12270 mV, or 12.27 V; a 70 V pack sent as 65534 and 4466 gives 70000 mV, which needs the
    // 32-bit sum.
    for (const std::uint16_t cell : m.voltages) {
        if (cell != UINT16_MAX) {
            millivolts += cell;
            known = true;
        }
    }
    for (const std::uint16_t cell : m.voltages_ext) {
        // These are extension fields, which read 0 when the sender leaves them out, so zero counts
        // as absent here.
        if (cell != 0 && cell != UINT16_MAX) {
            millivolts += cell;
        }
    }
    KestrixBatteryInfo& battery = _state.battery;
    battery.voltage_v = known ? static_cast<float>(millivolts / 1000.0) : kNaN;
    battery.current_a = m.current_battery < 0 ? kNaN : static_cast<float>(m.current_battery / 100.0);
    battery.remaining_pct = m.battery_remaining;
    _state.valid_mask |= KESTRIX_STATE_BATTERY;
    // A range test that relies on the order of the enum: states below CRITICAL, such as low, and
    // those above UNHEALTHY, such as charging, raise no flag.
    _batteryFlags = m.charge_state >= mav::MavBatteryChargeState::CRITICAL &&
                            m.charge_state <= mav::MavBatteryChargeState::UNHEALTHY
                        ? KESTRIX_FAILSAFE_BATTERY
                        : 0;
}

void TelemetryAssembler::onRcChannels(const mav::Frame& frame) {
    const auto m = *frame.decode<mav::RcChannels>();
    // The message carries 18 channels whatever count the vehicle claims.
    const auto channelCount = static_cast<std::uint8_t>(std::min<int>(m.chancount, KESTRIX_RC_CHANNEL_COUNT));
    _state.rc_signal = m.rssi;
    _state.rc_channel_count = channelCount;
    _state.valid_mask |= KESTRIX_STATE_RC;

    KestrixRcChannels rc{};
    rc.vehicle = _state.vehicle;
    rc.time_boot_ms = m.time_boot_ms;
    rc.channel_count = channelCount;
    rc.rssi = m.rssi;
    const std::uint16_t raw[KESTRIX_RC_CHANNEL_COUNT] = {
        m.chan1_raw,  m.chan2_raw,  m.chan3_raw,  m.chan4_raw,  m.chan5_raw,  m.chan6_raw,
        m.chan7_raw,  m.chan8_raw,  m.chan9_raw,  m.chan10_raw, m.chan11_raw, m.chan12_raw,
        m.chan13_raw, m.chan14_raw, m.chan15_raw, m.chan16_raw, m.chan17_raw, m.chan18_raw};
    for (int i = 0; i < KESTRIX_RC_CHANNEL_COUNT; ++i) {
        rc.raw[i] = raw[i] == UINT16_MAX ? 0 : raw[i];  // unused channels
    }
    // Replaces a record nobody has fetched yet, so only the newest one waits.
    _rc = rc;
}

std::optional<KestrixRcChannels> TelemetryAssembler::takeRcChannels() {
    auto rc = _rc;
    _rc.reset();
    return rc;
}

std::optional<KestrixVehicleState> TelemetryAssembler::poll(TimePoint now, std::int64_t wallMicros) {
    // A change that comes too early is not lost, since `_changed` stays set. With an interval of
    // 20 ms, a change 5 ms after a delivery goes out with the first poll at 20 ms or later.
    if (!_changed || (_lastDelivery && now - *_lastDelivery < _minInterval)) {
        return std::nullopt;
    }
    _changed = false;
    _lastDelivery = now;
    // Keeps stamps rising when the wall clock stands still or is set back: after 1000, a clock
    // reading of 400 gives 1001.
    _lastStamp = std::max(wallMicros, _lastStamp + 1);
    _state.time_us = _lastStamp;
    // The battery bit can come from either battery source and clears only when both have dropped
    // it.
    _state.failsafe_flags = _statusFlags | _sensorFlags | _batteryFlags;
    return _state;
}

std::optional<double> TelemetryAssembler::latitude() const {
    // The bit decides, not the value, because the stored latitude is 0 before the first position
    // and outdated after a lost one.
    if ((_state.valid_mask & KESTRIX_STATE_POSITION) == 0) {
        return std::nullopt;
    }
    return _state.latitude_deg;
}

std::optional<double> TelemetryAssembler::longitude() const {
    if ((_state.valid_mask & KESTRIX_STATE_POSITION) == 0) {
        return std::nullopt;
    }
    return _state.longitude_deg;
}

std::optional<double> TelemetryAssembler::homeAltitude() const {
    // No message clears this bit, so once a home position has arrived the latest altitude remains
    // available.
    if ((_state.valid_mask & KESTRIX_STATE_HOME) == 0) {
        return std::nullopt;
    }
    return _state.home_altitude_m;
}

}  // namespace vantrel
