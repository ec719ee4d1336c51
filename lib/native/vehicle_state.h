#pragma once

#include <cstdint>
#include <optional>

#include "kestrix_core.h"
#include "native/flight_mode.h"
#include "native/vehicle_id.h"

namespace kestrix {

struct GpsInfo {
    std::optional<int> satellites;
    // MAVLink GPS fix-type numbering.
    int fixType = 0;
    bool rtkFixed = false;
    std::optional<double> hdop;

    bool operator==(const GpsInfo&) const = default;

    static GpsInfo fromNative(const KestrixGpsInfo& record);
};

struct BatteryInfo {
    std::optional<double> voltageV;
    std::optional<double> currentA;
    std::optional<int> remainingPct;

    bool operator==(const BatteryInfo&) const = default;

    static BatteryInfo fromNative(const KestrixBatteryInfo& record);
};

// One telemetry state of one vehicle. The plain numbers are copied without checks and mean
// something only when their valid bit is set; the optional ones were checked while reading
// (bit set and a finite value).
struct VehicleState {
    // Valid-mask bits.
    enum Bit : int {
        positionBit = 0,
        attitudeBit = 1,
        headingBit = 2,
        groundSpeedBit = 3,
        gpsBit = 4,
        batteryBit = 5,
        airspeedBit = 6,
        climbBit = 7,
        homeBit = 8,
        rcBit = 9,
    };

    VehicleId vehicle;
    // Microseconds; new with every state.
    std::int64_t timestamp = 0;
    std::uint64_t validMask = 0;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double roll = 0;
    double pitch = 0;
    double yaw = 0;
    double heading = 0;
    double groundSpeed = 0;
    // Converted whatever the mask says.
    GpsInfo gps;
    BatteryInfo battery;
    FlightMode flightMode = FlightMode::unknown;
    bool armed = false;
    // MAV_STATE of the last heartbeat; 0 before the first one.
    int systemStatus = 0;
    std::uint32_t failsafeFlags = 0;
    std::optional<double> airspeed;
    std::optional<double> climbRate;
    std::optional<double> homeLatitude;
    std::optional<double> homeLongitude;
    std::optional<double> homeAltitude;
    std::optional<int> rcSignal;
    std::optional<int> rcChannelCount;

    bool has(Bit bit) const { return (validMask >> bit) & 1u; }

    static VehicleState fromNative(const KestrixVehicleState& record);
};

}  // namespace kestrix
