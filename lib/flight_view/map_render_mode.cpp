/*
 * Picks the street map's drawing mode with a dead band between two thresholds, and clamps the zoom
 * buttons' target.
 */
#include "flight_view/map_render_mode.h"

#include <algorithm>

namespace kestrix {

StreetRenderMode streetRenderModeAt(double zoom, StreetRenderMode current) {
    if (zoom >= 16.0) return StreetRenderMode::vector;
    if (zoom < 15.5) return StreetRenderMode::raster;
    return current;
}

double zoomButtonTarget(double cameraZoom, double delta) { return std::clamp(cameraZoom + delta, 3.0, 21.0); }

}  // namespace kestrix
