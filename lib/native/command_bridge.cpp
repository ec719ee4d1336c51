#include "native/command_bridge.h"

namespace kestrix {

namespace {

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
    request.writeTo(commandRecord);
    requestContext().check(
        context().bindings().kestrixCommandSend(context().handle(), &vehicleRecord, &commandRecord));
}

}  // namespace kestrix
