/*
 * Describes a download's progress as one of three types, so a consumer tells running, finished and
 * failed apart by the alternative held.
 */
#pragma once

#include <variant>

#include "core/failure.h"

namespace kestrix {

// One item of a map-pack download's progress stream.
struct MapPackDownloadRunning {
    // Both counts start at 0, so check total before dividing by it.
    qint64 received = 0;
    qint64 total = 0;
    bool operator==(const MapPackDownloadRunning&) const = default;
};
struct MapPackDownloadFinished {
    bool operator==(const MapPackDownloadFinished&) const = default;
};
struct MapPackDownloadFailed {
    Failure failure;
    bool operator==(const MapPackDownloadFailed&) const = default;
};

using MapPackDownloadProgress =
    std::variant<MapPackDownloadRunning, MapPackDownloadFinished, MapPackDownloadFailed>;

}  // namespace kestrix
