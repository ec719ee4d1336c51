#pragma once

#include <qcoro/qcorotask.h>

#include "shell/transport_startup.h"

namespace kestrix {

// Fills the registry once, in order: the outcome of opening the native core (TransportStartup),
// then the settings, update and map groups, then the vehicle side only when the core is ready.
QCoro::Task<void> init(TransportOpener open);

}  // namespace kestrix
