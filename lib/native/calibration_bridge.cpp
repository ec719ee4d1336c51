/*
 * Passes the three calibration operations to the core in the same order: require the feature, fill
 * zeroed records on the stack, call the binding and hand its status to check. The records live
 * only until the method returns. How a calibration goes on is reported through the inherited event
 * stream, not by these methods.
 */
#include "native/calibration_bridge.h"

namespace kestrix {

void CalibrationBridge::startCalibration(const VehicleId& vehicle, const CalibrationRequest& request) {
    context().require(AbiFeature::calibration);
    KestrixVehicleId vehicleRecord{};
    KestrixCalibrationRequest requestRecord{};
    vehicle.writeTo(vehicleRecord);
    // Throws on a request id of 0, before the core is called.
    request.writeTo(requestRecord);
    requestContext().check(
        context().bindings().kestrixCalibrationStart(context().handle(), &vehicleRecord, &requestRecord));
}

void CalibrationBridge::proceed(const VehicleId& vehicle) {
    context().require(AbiFeature::calibration);
    KestrixVehicleId vehicleRecord{};
    vehicle.writeTo(vehicleRecord);
    requestContext().check(
        context().bindings().kestrixCalibrationContinue(context().handle(), &vehicleRecord));
}

void CalibrationBridge::cancel(const VehicleId& vehicle) {
    context().require(AbiFeature::calibration);
    KestrixVehicleId vehicleRecord{};
    vehicle.writeTo(vehicleRecord);
    requestContext().check(context().bindings().kestrixCalibrationCancel(context().handle(), &vehicleRecord));
}

}  // namespace kestrix
