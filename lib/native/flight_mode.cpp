/*
 * Turns the core's flight-mode records and ABI numbers into application values; a number without a
 * name becomes unknown instead of an error.
 */
#include "native/flight_mode.h"

#include "native/char_array.h"

namespace kestrix {

AutopilotType autopilotTypeFromAbi(std::int32_t number) {
    switch (number) {
        case 1:
            return AutopilotType::arduPilot;
        case 2:
            return AutopilotType::px4;
        default:
            return AutopilotType::unknown;
    }
}

FlightMode flightModeFromAbi(std::int32_t number) {
    // The range must match the enum: 16 casts to termination, 17 falls through to unknown. A mode
    // added to FlightMode still reads as unknown until it is admitted here.
    if ((number >= 0 && number <= 16) || number == 255) {
        return static_cast<FlightMode>(number);
    }
    return FlightMode::unknown;
}

FlightModeInfo FlightModeInfo::fromNative(const KestrixFlightModeInfo& record) {
    return FlightModeInfo{VehicleId::fromNative(record.vehicle), autopilotTypeFromAbi(record.autopilot),
                          readCharArray(record.name)};
}

FlightModeOption FlightModeOption::fromNative(const KestrixFlightModeOption& record) {
    return FlightModeOption{record.custom_mode, readCharArray(record.name)};
}

}  // namespace kestrix
