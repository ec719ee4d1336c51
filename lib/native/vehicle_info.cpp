/*
 * Reads a vehicle's identity record and renders its versions as text. The conversion stores the
 * packed version word and the custom bytes untouched; release type and text are worked out only
 * when asked for.
 */
#include "native/vehicle_info.h"

namespace kestrix {

std::optional<FirmwareVersionType> firmwareVersionTypeFromWire(std::uint8_t byte) {
    // Compares with each known member instead of casting, so a byte such as 100 gives nothing
    // rather than an enum value without a name.
    for (const auto type : {FirmwareVersionType::dev, FirmwareVersionType::alpha, FirmwareVersionType::beta,
                            FirmwareVersionType::rc, FirmwareVersionType::official}) {
        if (static_cast<int>(type) == byte) return type;
    }
    return std::nullopt;
}

const char* firmwareVersionTypeName(FirmwareVersionType type) {
    switch (type) {
        case FirmwareVersionType::dev:
            return "dev";
        case FirmwareVersionType::alpha:
            return "alpha";
        case FirmwareVersionType::beta:
            return "beta";
        case FirmwareVersionType::rc:
            return "rc";
        case FirmwareVersionType::official:
            return "official";
    }
    // Reached only by a value outside the enumerators.
    return "official";
}

QString FirmwareVersion::text() const {
    QString text = QStringLiteral("%1.%2.%3").arg(major()).arg(minor()).arg(patch());
    const auto release = type();
    // An unknown release byte and an official one both leave the bare numbers: 0x010203C0 gives
    // "1.2.3rc", 0x010203FF gives "1.2.3".
    if (release && *release != FirmwareVersionType::official) {
        text += QLatin1String(firmwareVersionTypeName(*release));
    }
    return text;
}

std::optional<QString> VehicleInfo::flightCustomVersionText() const {
    if (!customVersion) return std::nullopt;
    const auto& bytes = *customVersion;
    QString printable;
    bool isText = true;
    for (const std::uint8_t byte : bytes) {
        // Bytes after the first 0 are not examined for the text form, so 'a', 'b', 0, 7 and so on
        // still gives "ab".
        if (byte == 0) break;
        if (byte < 32 || byte > 126) {
            isText = false;
            break;
        }
        printable += QLatin1Char(static_cast<char>(byte));
    }
    // A leading 0 leaves the text empty and falls through to the hexadecimal form, which covers
    // all eight bytes, two digits each.
    if (isText && !printable.isEmpty()) return printable;
    QString hex;
    for (const std::uint8_t byte : bytes) hex += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    return hex;
}

VehicleInfo VehicleInfo::fromNative(const KestrixVehicleInfo& record) {
    VehicleInfo info;
    info.vehicle = VehicleId::fromNative(record.vehicle);
    info.autopilot = autopilotTypeFromAbi(record.autopilot);
    info.vehicleType = record.vehicle_type;
    // Without this test a record lacking a version would show its word as a real one; a word of 0
    // reads as "0.0.0dev".
    if (record.version_valid != 0) {
        info.firmwareVersion = FirmwareVersion{record.flight_sw_version};
        std::array<std::uint8_t, 8> custom{};
        for (std::size_t i = 0; i < custom.size(); ++i) custom[i] = record.flight_custom_version[i];
        info.customVersion = custom;
    }
    return info;
}

}  // namespace kestrix
