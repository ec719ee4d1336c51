/*
 * Copies a vehicle's flight values into optionals, turning NaN and infinity into missing readings.
 */
#include "flight_view/flight_instrument_readings.h"

#include "flight_view/readout_format.h"

namespace kestrix {

FlightInstrumentReadings instrumentReadingsOf(const DroneStatus* vehicle) {
    if (!vehicle) return {};
    FlightInstrumentReadings readings;
    readings.airspeed = finiteOrNone(vehicle->airspeed);
    readings.groundspeed = finiteOrNone(vehicle->groundSpeed);
    // Without a position the altitude stays missing instead of reading 0 m.
    if (vehicle->position) readings.altitude = finiteOrNone(vehicle->position->altitude);
    readings.heading = finiteOrNone(vehicle->heading);
    readings.climb = finiteOrNone(vehicle->climbRate);
    if (vehicle->attitude) {
        // Filtered separately, so one angle can be present without the other.
        readings.roll = finiteOrNone(vehicle->attitude->roll);
        readings.pitch = finiteOrNone(vehicle->attitude->pitch);
    }
    return readings;
}

}  // namespace kestrix
