#pragma once

namespace kestrix::sim {

// A position: degrees and metres above mean sea level.
struct GeoPoint {
  double lat = 0;
  double lon = 0;
  double alt = 0;

  bool operator==(const GeoPoint&) const = default;
};

// Flat-earth offsets: exact enough over the few kilometres a simulated flight covers.
struct NorthEast {
  double north = 0;
  double east = 0;
};

NorthEast offset_between(const GeoPoint& from, const GeoPoint& to) noexcept;
GeoPoint moved_by(const GeoPoint& from, double north, double east) noexcept;
double horizontal_distance(const GeoPoint& a, const GeoPoint& b) noexcept;

}  // namespace kestrix::sim
