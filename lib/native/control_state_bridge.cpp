/*
 * Requests a telemetry stream once the version check passes; the enumerator's number goes to the
 * core unchanged, so ControlStream must keep its ABI values.
 */
#include "native/control_state_bridge.h"

namespace kestrix {

void ControlStateBridge::requestStream(const VehicleId& vehicle, ControlStream stream) {
    context().require(AbiFeature::controlState);
    KestrixVehicleId vehicleRecord{};
    vehicle.writeTo(vehicleRecord);
    requestContext().check(context().bindings().kestrixControlStateRequestStream(
        context().handle(), &vehicleRecord, static_cast<std::int32_t>(stream)));
}

}  // namespace kestrix
