/*
 * Turns latitude and longitude differences into metres north and east and back, on a flat
 * approximation that suits short distances.
 */
#include "simvehicle/geo.h"

#include <cmath>
#include <numbers>

namespace kestrix::sim {

namespace {
constexpr double kEarthRadius = 6378137.0;
constexpr double kDegToRad = std::numbers::pi / 180.0;
}  // namespace

NorthEast offset_between(const GeoPoint& from, const GeoPoint& to) noexcept {
  const double north = (to.lat - from.lat) * kDegToRad * kEarthRadius;
  // A degree of longitude shrinks with latitude: at 60 degrees north it spans half the metres it
  // does at the equator.
  const double east = (to.lon - from.lon) * kDegToRad * kEarthRadius * std::cos(from.lat * kDegToRad);
  return {north, east};
}

GeoPoint moved_by(const GeoPoint& from, double north, double east) noexcept {
  GeoPoint p = from;
  p.lat += north / kEarthRadius / kDegToRad;
  p.lon += east / (kEarthRadius * std::cos(from.lat * kDegToRad)) / kDegToRad;
  return p;
}

double horizontal_distance(const GeoPoint& a, const GeoPoint& b) noexcept {
  const NorthEast d = offset_between(a, b);
  return std::hypot(d.north, d.east);
}

}  // namespace kestrix::sim
