/*
 * Turns the core's telemetry record into a vehicle state, replacing markers for unknown values
 * with absent optionals. GPS and battery are converted by their own readers whatever the valid
 * mask says. Airspeed, climb rate, home and RC are read only when their bit is set, so an absent
 * value can mean a clear bit or an unusable number.
 */
#include "native/vehicle_state.h"

#include <algorithm>
#include <cmath>

namespace kestrix {

namespace {

// Only NaN counts as unknown here; an infinity is passed on, unlike in finiteOrAbsent.
std::optional<double> unlessNan(float value) {
    if (std::isnan(value)) {
        return std::nullopt;
    }
    return value;
}

// Rejects infinities as well as NaN.
std::optional<double> finiteOrAbsent(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

GpsInfo GpsInfo::fromNative(const KestrixGpsInfo& record) {
    GpsInfo gps;
    // 255 stands for an unknown count, while 0 is kept as a real count of no satellites.
    if (record.satellites != 255) {
        gps.satellites = record.satellites;
    }
    gps.fixType = record.fix_type;
    gps.rtkFixed = record.rtk_fixed != 0;
    gps.hdop = unlessNan(record.hdop);
    return gps;
}

BatteryInfo BatteryInfo::fromNative(const KestrixBatteryInfo& record) {
    BatteryInfo battery;
    battery.voltageV = unlessNan(record.voltage_v);
    battery.currentA = unlessNan(record.current_a);
    // A negative percentage means unknown; 0 is a real reading and must stay present.
    if (record.remaining_pct >= 0) {
        battery.remainingPct = record.remaining_pct;
    }
    return battery;
}

VehicleState VehicleState::fromNative(const KestrixVehicleState& record) {
    VehicleState state;
    state.vehicle = VehicleId::fromNative(record.vehicle);
    state.timestamp = record.time_us;
    // Must be set before the has() tests below, which read this copy: with mask 0x80 only bit 7 is
    // set, so the climb rate is read and airspeed, home and RC stay absent.
    state.validMask = record.valid_mask;
    state.latitude = record.latitude_deg;
    state.longitude = record.longitude_deg;
    state.altitude = record.altitude_m;
    state.roll = record.roll_rad;
    state.pitch = record.pitch_rad;
    state.yaw = record.yaw_rad;
    state.heading = record.heading_deg;
    state.groundSpeed = record.ground_speed_mps;
    state.gps = GpsInfo::fromNative(record.gps);
    state.battery = BatteryInfo::fromNative(record.battery);
    state.flightMode = flightModeFromAbi(record.flight_mode);
    state.armed = record.armed != 0;
    state.failsafeFlags = record.failsafe_flags;
    state.systemStatus = record.system_status;
    if (state.has(airspeedBit)) {
        state.airspeed = finiteOrAbsent(record.airspeed_mps);
    }
    if (state.has(climbBit)) {
        state.climbRate = finiteOrAbsent(record.climb_rate_mps);
    }
    if (state.has(homeBit)) {
        // Each coordinate is checked by itself, so a home can have a position but no altitude;
        // test every part before using it.
        state.homeLatitude = finiteOrAbsent(record.home_latitude_deg);
        state.homeLongitude = finiteOrAbsent(record.home_longitude_deg);
        state.homeAltitude = finiteOrAbsent(record.home_altitude_m);
    }
    if (state.has(rcBit)) {
        // 255 means that the signal strength is unknown. The channel count is still taken, so one
        // may be present without the other.
        if (record.rc_signal != 255) {
            state.rcSignal = record.rc_signal;
        }
        // The record holds 18 channels; a larger count from the vehicle means no more.
        state.rcChannelCount = std::min<int>(record.rc_channel_count, KESTRIX_RC_CHANNEL_COUNT);
    }
    return state;
}

}  // namespace kestrix
