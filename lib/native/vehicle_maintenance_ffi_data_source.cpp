/*
 * Sends maintenance commands through the session's command bridge and picks their final answers
 * out of the bridge's shared events. The id returned by a send is the one its answer carries,
 * which is how a caller pairs the two.
 */
#include "native/vehicle_maintenance_ffi_data_source.h"

#include "native/map_present.h"

namespace kestrix {

std::optional<MaintenanceAck> maintenanceAckFromNative(const CommandAck& ack) {
    // The command is optional, so its presence is tested before it is dereferenced. Progress
    // answers are dropped, leaving the caller to wait for the final one.
    if (ack.result == CommandResult::inProgress || !ack.command ||
        (*ack.command != CommandType::reboot && *ack.command != CommandType::paramResetDefaults &&
         *ack.command != CommandType::rcCalibration)) {
        return std::nullopt;
    }
    // The exception holds for RC calibration alone: an unsupported reboot gives ok false. The
    // result name is passed on unchanged, so it can say unsupported while ok is true.
    const bool ok = ack.result == CommandResult::accepted ||
                    (*ack.command == CommandType::rcCalibration && ack.result == CommandResult::unsupported);
    return MaintenanceAck{ack.requestId, ok, commandResultName(ack.result)};
}

VehicleMaintenanceFfiDataSource::VehicleMaintenanceFfiDataSource(std::shared_ptr<KestrixSession> session)
    : _session(std::move(session)) {}

std::uint64_t VehicleMaintenanceFfiDataSource::send(MaintenanceCommand command, int linkId, int systemId) {
    const std::uint64_t id = ++_counter;
    CommandRequest request{id, CommandType::reboot, 0, 0, 0};
    switch (command) {
        case MaintenanceCommand::reboot:
            request.type = CommandType::reboot;
            break;
        case MaintenanceCommand::resetParameters:
            request.type = CommandType::paramResetDefaults;
            break;
        case MaintenanceCommand::rcCalibrationStart:
            request.type = CommandType::rcCalibration;
            // Start and end share one command type and differ only in this parameter, 1 against
            // the initial 0. Their answers can therefore be told apart only by request id.
            request.param1 = 1;
            break;
        case MaintenanceCommand::rcCalibrationEnd:
            request.type = CommandType::rcCalibration;
            break;
    }
    _session->commandBridge().send(VehicleId{linkId, systemId, 0}, request);
    return id;
}

Stream<MaintenanceAck> VehicleMaintenanceFfiDataSource::acks() {
    // Autotune uses the same bridge, so answers to other commands also pass through here and are
    // filtered out.
    return mapPresent(_session->commandBridge().events(), &maintenanceAckFromNative);
}

}  // namespace kestrix
