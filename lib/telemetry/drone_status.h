#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "telemetry/autopilot_kind.h"
#include "telemetry/failsafe_reason.h"
#include "telemetry/flight_mode_choice.h"

namespace kestrix {

// Degrees; altitude in metres above home as the core reports it.
struct GeoPosition {
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;

    bool operator==(const GeoPosition&) const = default;
};

struct HomePosition {
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;

    bool operator==(const HomePosition&) const = default;
};

// Radians.
struct Attitude {
    double roll = 0.0;
    double pitch = 0.0;
    double yaw = 0.0;

    bool operator==(const Attitude&) const = default;
};

// unknown: no receiver data or a fix type the application does not classify.
enum class GpsFixQuality {
    unknown,
    none,
    twoD,
    threeD,
    rtkFloat,
    rtkFixed,
};

struct GnssStatus {
    std::optional<int> satellites{};
    std::optional<double> hdop{};
    GpsFixQuality fixQuality = GpsFixQuality::unknown;

    bool operator==(const GnssStatus&) const = default;
};

struct BatteryStatus {
    std::optional<double> voltage{};  // volts
    std::optional<double> current{};  // amperes
    std::optional<int> remainingPercent{};

    bool operator==(const BatteryStatus&) const = default;
};

struct RcStatus {
    std::optional<int> rssi{};  // 0..254
    std::optional<int> channelCount{};
    // Raw channel values in channel order; an entry is absent where the raw value is 0.
    std::vector<std::optional<int>> channels{};

    // rssi scaled to 0..100, rounded to the nearest integer.
    std::optional<int> rssiPercent() const;

    bool operator==(const RcStatus&) const = default;
};

// The flight-mode name shown while no name is known.
inline const QString kNoFlightMode = QStringLiteral("—");

// One vehicle's latest telemetry, identified by link id and MAVLink system id. A status built
// from telemetry carries no mode information (flightMode "—", autopilot unknown, no modes);
// the telemetry state holder fills it from flight-mode reports.
struct DroneStatus {
    int systemId = 0;
    int linkId = 0;
    // Microseconds, the time of the native record; a new value with every record.
    std::int64_t timestamp = 0;
    std::optional<GeoPosition> position{};
    std::optional<HomePosition> home{};
    std::optional<Attitude> attitude{};
    std::optional<double> heading{};      // degrees
    std::optional<double> groundSpeed{};  // m/s
    std::optional<double> airspeed{};     // m/s
    std::optional<double> climbRate{};    // m/s, positive up
    GnssStatus gnss;
    BatteryStatus battery;
    RcStatus rc;
    QString flightMode = kNoFlightMode;
    AutopilotKind autopilot = AutopilotKind::unknown;
    std::vector<FlightModeChoice> availableModes{};
    bool armed = false;
    // Still starting up: the heartbeat says MAV_STATE_BOOT.
    bool booting = false;
    std::uint32_t failsafeFlags = 0;  // 0: no failsafe active

    // A copy with exactly the flight-mode information replaced.
    DroneStatus copyWith(AutopilotKind autopilot, std::vector<FlightModeChoice> availableModes,
                         QString flightMode) const;
    std::vector<FailsafeReason> failsafeReasons() const { return failsafeReasonsFromFlags(failsafeFlags); }

    bool operator==(const DroneStatus&) const = default;
};

}  // namespace kestrix
