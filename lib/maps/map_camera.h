#pragma once

#include "mission/geo_coordinate.h"

namespace kestrix {

// What the map view looks at: the coordinate in the middle of the view, the zoom (fractional;
// one step doubles the scale, zoom 0 shows the whole world on 256 pixels) and the rotation in
// degrees by which the map is turned clockwise on screen (90 puts north on the right).
struct MapCamera {
    GeoCoordinate center;
    double zoom = 0.0;
    double rotation = 0.0;

    bool operator==(const MapCamera&) const = default;
};

}  // namespace kestrix
