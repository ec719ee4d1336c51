#pragma once

#include <QString>

#include "core/failure.h"
#include "maps/basemap_state.h"

namespace kestrix {

// The base map's title in menus, tooltips and (with `settings`) the settings section.
QString basemapTitle(BasemapKind kind, bool settings = false);
QString globe3dIssueText(Globe3dIssue issue);
// The status line of one base map.
QString basemapSubtitle(BasemapKind kind, const BasemapState& state);
// Why the street map cannot be shown.
QString streetMapUnavailableText(const Failure& failure);
// The progress line of a running pack download.
QString streetMapDownloadText(const StreetMapDownload& download);
// Bytes as whole mebibytes, rounded to the nearest.
QString wholeMegabytes(qint64 bytes);

}  // namespace kestrix
