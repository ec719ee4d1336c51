#pragma once

namespace kestrix {

// The maintenance commands that belong with parameters. The member's name is part of the
// failure messages.
enum class MaintenanceCommand {
    resetParameters,
    reboot,
    rcCalibrationStart,
    rcCalibrationEnd,
};

constexpr const char* maintenanceCommandName(MaintenanceCommand command) {
    switch (command) {
        case MaintenanceCommand::resetParameters:
            return "resetParameters";
        case MaintenanceCommand::reboot:
            return "reboot";
        case MaintenanceCommand::rcCalibrationStart:
            return "rcCalibrationStart";
        case MaintenanceCommand::rcCalibrationEnd:
            return "rcCalibrationEnd";
    }
    return "reboot";
}

}  // namespace kestrix
