#pragma once

#include "core/status_icon.h"
#include "telemetry/failsafe_reason.h"

namespace kestrix {

// The icon of a failsafe reason, on the failsafe banner and the fleet cards alike.
StatusIcon failsafeIcon(FailsafeReason reason);

}  // namespace kestrix
