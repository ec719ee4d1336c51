/*
 * Converts between coordinates and points on the unit Web Mercator world. Within the cut-off
 * latitudes project and unproject undo each other, up to rounding.
 */
#include "maps/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrix::web_mercator {

QPointF project(const GeoCoordinate& coordinate) {
    // At a pole the logarithm below would run off towards infinity.
    const double latitude = std::clamp(coordinate.latitude, -kMaxLatitude, kMaxLatitude);
    const double phi = latitude * std::numbers::pi / 180.0;
    const double x = (coordinate.longitude + 180.0) / 360.0;
    // The equator gives tan(π/4) = 1, whose logarithm is 0, so y is 0.5.
    const double y = 0.5 - std::log(std::tan(std::numbers::pi / 4.0 + phi / 2.0)) / (2.0 * std::numbers::pi);
    return {x, y};
}

GeoCoordinate unproject(const QPointF& world) {
    const double y = std::clamp(world.y(), 0.0, 1.0);
    // Runs from π at the northern edge to -π at the southern one.
    const double n = std::numbers::pi * (1.0 - 2.0 * y);
    const double latitude = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return {std::clamp(latitude, -kMaxLatitude, kMaxLatitude), world.x() * 360.0 - 180.0};
}

double worldSize(double zoom) { return kTileSize * std::exp2(zoom); }

}  // namespace kestrix::web_mercator
