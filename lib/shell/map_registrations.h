#pragma once

namespace kestrix {

// The map group, with the mission planning state holder. Registered whether or not the native
// core opened; the planning holder resolves vehicle-side use cases, so only the monitoring root
// looks it up.
void registerMap();

}  // namespace kestrix
