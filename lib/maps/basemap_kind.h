#pragma once

#include <QString>
#include <array>
#include <optional>

namespace kestrix {

// The base maps, in declared order; a kind is saved by its member name.
enum class BasemapKind {
    satelliteOnline,  // online satellite raster map through the disk tile cache
    streetOffline,    // offline street map from the map pack; the default choice
    globe3d,          // online 3D globe
};

// Every list of base maps shows them in this order.
inline constexpr std::array<BasemapKind, 3> kBasemapListOrder{
    BasemapKind::streetOffline, BasemapKind::satelliteOnline, BasemapKind::globe3d};

QString basemapKindName(BasemapKind kind);
// The kind whose member name is exactly `name`, or none.
std::optional<BasemapKind> basemapKindNamed(const QString& name);

// Why the globe cannot be shown.
enum class Globe3dIssue {
    unsupportedPlatform,
    missingToken,
    loadFailed,
};

}  // namespace kestrix
