/*
 * Passes commands, actuator tests and autotune requests to the core along one path: check that the
 * loaded version has the feature, fill zeroed local records, call the core and check the returned
 * status. A normal return says only that the call succeeded; the vehicle's answer comes later as
 * an acknowledgement.
 */
#include "native/command_bridge.h"

namespace kestrix {

namespace {

// Commands that fall to the default are sent without a version check, so one that needs a newer
// core must get a case here.
std::optional<AbiFeature> featureFor(CommandType type) {
    switch (type) {
        case CommandType::reboot:
        case CommandType::paramResetDefaults:
            return AbiFeature::maintenanceCommands;
        case CommandType::rcCalibration:
            return AbiFeature::rcCalibrationFlag;
        default:
            return std::nullopt;
    }
}

}  // namespace

void CommandBridge::send(const VehicleId& vehicle, const CommandRequest& request) {
    if (const auto feature = featureFor(request.type)) {
        context().require(*feature);
    }
    KestrixVehicleId vehicleRecord{};
    KestrixCommand commandRecord{};
    vehicle.writeTo(vehicleRecord);
    // Throws for a request id of 0, before the core is called.
    request.writeTo(commandRecord);
    requestContext().check(
        context().bindings().kestrixCommandSend(context().handle(), &vehicleRecord, &commandRecord));
}

void CommandBridge::testActuator(const VehicleId& vehicle, const ActuatorTest& test) {
    // Comes before the test is written, so a missing feature is reported even when the test is
    // invalid too.
    context().require(AbiFeature::actuatorTest);
    KestrixVehicleId vehicleRecord{};
    KestrixActuatorTest testRecord{};
    vehicle.writeTo(vehicleRecord);
    test.writeTo(testRecord);
    requestContext().check(
        context().bindings().kestrixActuatorTest(context().handle(), &vehicleRecord, &testRecord));
}

void CommandBridge::requestAutotune(const VehicleId& vehicle, std::uint64_t requestId) {
    context().require(AbiFeature::controlState);
    KestrixVehicleId vehicleRecord{};
    vehicle.writeTo(vehicleRecord);
    requestContext().check(
        context().bindings().kestrixAutotuneRequest(context().handle(), &vehicleRecord, requestId));
}

}  // namespace kestrix
