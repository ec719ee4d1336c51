/*
 * Falls back to the satellite map while the chosen map cannot be drawn; selected is left as it
 * was, so the choice returns once the obstacle is gone.
 */
#include "maps/basemap_state.h"

namespace kestrix {

BasemapKind BasemapState::shown() const {
    if (selected == BasemapKind::streetOffline && !streetMap) return BasemapKind::satelliteOnline;
    if (selected == BasemapKind::globe3d && globe3dIssue) return BasemapKind::satelliteOnline;
    return selected;
}

}  // namespace kestrix
