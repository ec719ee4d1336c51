#pragma once

#include <cmath>

namespace kestrix {

// A position in degrees on WGS-84; the position type of plans, map markers and the globe.
// No range check is made.
struct GeoCoordinate {
    double latitude = 0.0;
    double longitude = 0.0;

    bool operator==(const GeoCoordinate&) const = default;

    // Both parts are numbers: what a plan and a map can hold.
    bool isFinite() const { return std::isfinite(latitude) && std::isfinite(longitude); }
};

}  // namespace kestrix
