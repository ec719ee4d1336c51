#pragma once

namespace kestrix {

// The progress of a reboot or reset as the parameters screen shows it. The declared order is
// relied upon: the screen's notice and the relay to vehicle setup compare members by it.
enum class ParameterMaintenanceStatus {
    idle,          // nothing sent since the screen opened
    rebooting,     // reboot sent, waiting for its acknowledgement
    rebooted,      // reboot accepted by the vehicle
    resetting,     // reset sent, waiting
    reset,         // reset accepted
    rebootFailed,  // reboot refused, not acknowledged or not sent
    resetFailed,   // reset refused, not acknowledged or not sent
};

}  // namespace kestrix
