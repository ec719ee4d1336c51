#pragma once

#include "maps/tile_service_settings.h"

namespace kestrix {

// The map group, with the mission planning state holder. Registered whether or not the native
// core opened; the planning holder resolves vehicle-side use cases, so only the monitoring root
// looks it up. `tiles` are the tile service's settings as read at start.
void registerMap(const TileServiceSettings& tiles = {});

}  // namespace kestrix
