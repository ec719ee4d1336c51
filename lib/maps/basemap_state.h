#pragma once

#include <memory>
#include <optional>

#include "core/failure.h"
#include "maps/basemap_kind.h"

namespace kestrix {

// The opened offline street map.
class VectorTileArchive;

// An opened street map as the repository hands it over.
struct OpenedStreetMap {
    std::shared_ptr<const VectorTileArchive> archive;
};

// Progress of the running map-pack download: 0 and 0 while it is being prepared.
struct StreetMapDownload {
    qint64 received = 0;
    qint64 total = 0;
    bool operator==(const StreetMapDownload&) const = default;
};

// The operator's choice of base map and why a chosen one cannot be shown.
struct BasemapState {
    BasemapKind selected = BasemapKind::streetOffline;
    // Once set, never cleared.
    std::shared_ptr<const VectorTileArchive> streetMap;
    std::optional<Failure> streetMapFailure;
    // Counts the times the operator asked for the street map while it was not open.
    int streetMapRequests = 0;
    std::optional<StreetMapDownload> streetMapDownload;
    std::optional<Globe3dIssue> globe3dIssue;
    // Counts fatal globe failures.
    int globeFailures = 0;

    bool operator==(const BasemapState&) const = default;

    // The map drawn: the choice, except the satellite map for a street map that is not open or
    // a globe with an issue.
    BasemapKind shown() const;
    bool streetMapDownloading() const { return streetMapDownload.has_value(); }
};

}  // namespace kestrix
