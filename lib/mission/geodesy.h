#pragma once

#include "mission/geo_coordinate.h"

namespace kestrix {

// Distance in metres on the WGS-84 ellipsoid by Vincenty's inverse formula, not rounded.
// 0 for coincident points; NaN for nearly antipodal points, where the iteration does not
// converge.
double vincentyDistanceM(const GeoCoordinate& from, const GeoCoordinate& to);

// The point at `distanceM` metres from `from` along the initial bearing `bearingDeg`
// (degrees clockwise from north, any value), by Vincenty's direct formula on WGS-84.
GeoCoordinate vincentyDestination(const GeoCoordinate& from, double distanceM, double bearingDeg);

// Initial bearing from one point to another in degrees (-180..180), by the spherical formula
// atan2(sin dLon, cos lat1 * tan lat2 - sin lat1 * cos dLon).
double initialBearingDeg(const GeoCoordinate& from, const GeoCoordinate& to);

}  // namespace kestrix
