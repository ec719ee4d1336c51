#pragma once

#include "shell/transport_startup.h"

namespace kestrix {

// The vehicle side: the opened transport and session, then the native data sources,
// repositories, use cases and state holders over them. Only when the native core opened.
void registerVehicleSide(const TransportReady& ready);

}  // namespace kestrix
