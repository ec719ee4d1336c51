#pragma once

namespace kestrix {

// How the offline street map is drawn: as vector shapes close in, as images farther out.
enum class StreetRenderMode { vector, raster };

// The mode at a camera zoom: vector from 16, raster below 15.5, and unchanged in between so
// that small zoom moves near the border do not flip it back and forth.
StreetRenderMode streetRenderModeAt(double zoom, StreetRenderMode current);

// The zoom the zoom buttons go to: one step from the camera's zoom, held within 3..21.
double zoomButtonTarget(double cameraZoom, double delta);

}  // namespace kestrix
