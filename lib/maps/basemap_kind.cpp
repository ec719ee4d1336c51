/*
 * Turns a base map into the name it is saved under and back again.
 */
#include "maps/basemap_kind.h"

namespace kestrix {

QString basemapKindName(BasemapKind kind) {
    switch (kind) {
        case BasemapKind::satelliteOnline:
            return QStringLiteral("satelliteOnline");
        case BasemapKind::streetOffline:
            return QStringLiteral("streetOffline");
        case BasemapKind::globe3d:
            return QStringLiteral("globe3d");
    }
    return {};
}

std::optional<BasemapKind> basemapKindNamed(const QString& name) {
    // Compares with the output of basemapKindName, so both directions share one table. The match
    // is exact and case counts: "globe3d" is found, "Globe3d" is not.
    for (BasemapKind kind :
         {BasemapKind::satelliteOnline, BasemapKind::streetOffline, BasemapKind::globe3d}) {
        if (basemapKindName(kind) == name) return kind;
    }
    return std::nullopt;
}

}  // namespace kestrix
