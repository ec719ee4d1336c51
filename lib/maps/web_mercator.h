#pragma once

#include "mission/geo_coordinate.h"

#include <QPointF>

namespace kestrix::web_mercator {

// Web Mercator (EPSG:3857) on a square world of side 1: x from 0 at longitude -180 to 1 at
// +180, y from 0 at the northern cut-off latitude to 1 at the southern one.
inline constexpr double kMaxLatitude = 85.051128779806592;
inline constexpr double kTileSize = 256.0;

// The world point of a coordinate; latitudes beyond the cut-off are held at it, longitudes
// are not wrapped (181° lies just east of the world's edge).
QPointF project(const GeoCoordinate& coordinate);

// The coordinate of a world point; y outside 0..1 is held at the cut-off latitudes.
GeoCoordinate unproject(const QPointF& world);

// Side of the world in logical pixels at a (fractional) zoom: 256 × 2^zoom.
double worldSize(double zoom);

}  // namespace kestrix::web_mercator
