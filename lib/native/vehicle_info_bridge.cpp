/*
 * Asks the core for a vehicle's identity, either by a request to the vehicle or by reading what
 * the core holds. Both paths test the feature, build the native address and check the returned
 * status.
 */
#include "native/vehicle_info_bridge.h"

namespace kestrix {

void VehicleInfoBridge::request(const VehicleId& vehicle) {
    context().require(AbiFeature::parameters);
    const CoreContext& context = requestContext();
    KestrixVehicleId vehicleRecord{};
    vehicle.writeTo(vehicleRecord);
    context.check(context.bindings().kestrixVehicleInfoRequest(context.handle(), &vehicleRecord));
}

VehicleInfo VehicleInfoBridge::get(const VehicleId& vehicle) {
    context().require(AbiFeature::parameters);
    const CoreContext& context = requestContext();
    KestrixVehicleId vehicleRecord{};
    vehicle.writeTo(vehicleRecord);
    KestrixVehicleInfo info{};
    // A failing status throws here, so the record is converted only after a successful call.
    context.check(context.bindings().kestrixVehicleInfoGet(context.handle(), &vehicleRecord, &info));
    return VehicleInfo::fromNative(info);
}

}  // namespace kestrix
