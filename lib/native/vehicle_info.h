#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "kestrix_core.h"
#include "native/flight_mode.h"
#include "native/vehicle_id.h"

namespace kestrix {

// The release type in the low byte of a firmware version word (MAVLink's values).
enum class FirmwareVersionType { dev = 0, alpha = 64, beta = 128, rc = 192, official = 255 };

// None for a byte that is no release type.
std::optional<FirmwareVersionType> firmwareVersionTypeFromWire(std::uint8_t byte);
// The member's name, e.g. "dev".
const char* firmwareVersionTypeName(FirmwareVersionType type);

// A packed flight software version: bits 31..24 major, 23..16 minor, 15..8 patch, 7..0 the
// release type.
struct FirmwareVersion {
    std::uint32_t word = 0;

    int major() const { return static_cast<int>((word >> 24) & 0xFF); }
    int minor() const { return static_cast<int>((word >> 16) & 0xFF); }
    int patch() const { return static_cast<int>((word >> 8) & 0xFF); }
    std::optional<FirmwareVersionType> type() const {
        return firmwareVersionTypeFromWire(static_cast<std::uint8_t>(word & 0xFF));
    }
    // "1.2.3" followed directly by the release type's name unless it is official or none:
    // "1.2.3rc".
    QString text() const;

    bool operator==(const FirmwareVersion&) const = default;
};

// What the core knows of a vehicle's identity.
struct VehicleInfo {
    VehicleId vehicle;
    AutopilotType autopilot = AutopilotType::unknown;
    // MAV_TYPE, 0..255.
    int vehicleType = 0;
    // Both absent while the core holds no version for the vehicle.
    std::optional<FirmwareVersion> firmwareVersion;
    std::optional<std::array<std::uint8_t, 8>> customVersion;

    bool operator==(const VehicleInfo&) const = default;

    // The custom version as text: the bytes before the first 0 when there is at least one
    // and all are printable ASCII (32..126); otherwise the eight bytes as lower-case
    // hexadecimal. Absent without custom version bytes.
    std::optional<QString> flightCustomVersionText() const;

    static VehicleInfo fromNative(const KestrixVehicleInfo& record);
};

}  // namespace kestrix
