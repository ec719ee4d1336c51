#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "mission/geo_coordinate.h"

namespace kestrix {

// One guide point the map draws, with its menu when `showMenu` is set.
struct GuideDisc {
    // The menu offers "飛行到此" and the disc shows "G"; otherwise "P".
    bool canFly = false;
    bool canRecon = false;
    // The next point of a flying guide.
    bool isNext = false;
    std::optional<QString> label;
    GeoCoordinate point;
    bool showMenu = false;
    int systemId = 0;

    bool operator==(const GuideDisc&) const = default;
};

// A reconnaissance racetrack on the map; a preview is dashed and has no target disc.
struct ReconOverlay {
    std::vector<GeoCoordinate> outline;
    bool preview = false;
    int systemId = 0;
    GeoCoordinate target;

    bool operator==(const ReconOverlay&) const = default;
};

// Flown tracks by system id.
using TrackMap = std::map<int, std::vector<GeoCoordinate>>;

}  // namespace kestrix
