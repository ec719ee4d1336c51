/*
 * Switches a vehicle's flight mode and lists the modes it offers. Both calls check the feature
 * first, copy the vehicle id into an ABI record and turn the core's status into an error through
 * check.
 */
#include "native/flight_mode_bridge.h"

#include "native/buffer_query.h"

namespace kestrix {

void FlightModeBridge::setMode(const VehicleId& vehicle, const FlightModeOption& option) {
    context().require(AbiFeature::flightModeCatalog);
    KestrixVehicleId record{};
    vehicle.writeTo(record);
    requestContext().check(
        context().bindings().kestrixFlightModeSend(context().handle(), &record, option.customMode));
}

QList<FlightModeOption> FlightModeBridge::listModes(const VehicleId& vehicle) {
    context().require(AbiFeature::flightModeCatalog);
    KestrixVehicleId record{};
    vehicle.writeTo(record);
    const CoreContext& core = requestContext();
    // The query may fill a buffer of any capacity it is handed and reports the count; the status
    // check and the per-element conversion are passed separately. The captured references stay
    // valid because the list is complete on return.
    return BufferQuery::read<KestrixFlightModeOption, FlightModeOption>(
        [&core, &record](KestrixFlightModeOption* buffer, std::uint32_t capacity, std::uint32_t* count) {
            return core.bindings().kestrixFlightModeList(core.handle(), &record, buffer, capacity, count);
        },
        [&core](std::int32_t status) { core.check(status); },
        [](const KestrixFlightModeOption* buffer, std::uint32_t i) {
            return FlightModeOption::fromNative(buffer[i]);
        });
}

}  // namespace kestrix
