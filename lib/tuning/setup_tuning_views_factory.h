#pragma once

#include <optional>

#include "tuning/pid/tuning_services.h"
#include "vehicle_setup/page/setup_tuning_views.h"

namespace kestrix {

// The tuning screens for the setup page. The ArduCopter tuning panels need nothing more than the
// setup state holder; the PID tuning and advanced pages only come with the services.
SetupTuningViews setupTuningViews(std::optional<TuningServices> services);

}  // namespace kestrix
