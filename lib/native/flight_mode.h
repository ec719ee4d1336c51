#pragma once

#include <QList>
#include <QString>
#include <cstdint>

#include "kestrix_core.h"
#include "native/vehicle_id.h"

namespace kestrix {

// The autopilot family of a vehicle as the core reports it (ABI numbers).
enum class AutopilotType { unknown = 0, arduPilot = 1, px4 = 2 };

// The core's standard flight modes (ABI numbers). The application shows modes by name; this
// is only read from telemetry.
enum class FlightMode {
    manual = 0,
    acro = 1,
    stabilized = 2,
    rattitude = 3,
    altctl = 4,
    posctl = 5,
    offboard = 6,
    autoMission = 7,
    autoLoiter = 8,
    autoRtl = 9,
    autoTakeoff = 10,
    autoLand = 11,
    autoFollowTarget = 12,
    autoPrecland = 13,
    orbit = 14,
    autoVtolTakeoff = 15,
    termination = 16,
    unknown = 255,
};

// Unknown numbers read as AutopilotType::unknown and FlightMode::unknown.
AutopilotType autopilotTypeFromAbi(std::int32_t number);
FlightMode flightModeFromAbi(std::int32_t number);

// A vehicle's flight mode, reported on its first heartbeat and on every change.
struct FlightModeInfo {
    VehicleId vehicle;
    AutopilotType autopilot = AutopilotType::unknown;
    QString name;

    bool operator==(const FlightModeInfo&) const = default;

    static FlightModeInfo fromNative(const KestrixFlightModeInfo& record);
};

// One mode a vehicle can be switched to: the autopilot's custom mode number and its name.
struct FlightModeOption {
    std::uint32_t customMode = 0;
    QString name;

    bool operator==(const FlightModeOption&) const = default;

    static FlightModeOption fromNative(const KestrixFlightModeOption& record);
};

// A flight-mode report together with the modes the vehicle offers (empty when the core had no
// list for it).
struct FlightModeReport {
    FlightModeInfo info;
    QList<FlightModeOption> availableModes;

    bool operator==(const FlightModeReport&) const = default;
};

}  // namespace kestrix
