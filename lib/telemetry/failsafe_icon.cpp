/*
 * Maps each failsafe reason to the status icon that stands for it.
 */
#include "telemetry/failsafe_icon.h"

namespace kestrix {

StatusIcon failsafeIcon(FailsafeReason reason) {
    switch (reason) {
        case FailsafeReason::critical:
            return StatusIcon::report;
        case FailsafeReason::emergency:
            return StatusIcon::emergency;
        case FailsafeReason::rc:
            return StatusIcon::settingsRemote;
        case FailsafeReason::gps:
            return StatusIcon::gpsOff;
        case FailsafeReason::battery:
            return StatusIcon::batteryAlert;
    }
    // All five reasons return above, so only a value outside the enumerators ends here.
    return StatusIcon::none;
}

}  // namespace kestrix
