#pragma once

#include <optional>
#include <vector>

#include "flight_view/map_overlays.h"
#include "maps/map_polyline.h"
#include "mission/mission_plan.h"

namespace kestrix {

// The flown tracks, 2 px: the other vehicles' in map order in their own colours, then the
// selected vehicle's in red on top.
std::vector<MapPolyline> historyPolylines(const TrackMap& tracks, std::optional<int> selectedSystemId);

// The racetrack outlines in order, 3 px cyan; a preview is dashed 12 on, 8 off.
std::vector<MapPolyline> reconPolylines(const std::vector<ReconOverlay>& overlays);

// The plan's route and return leg in yellow, 3 px (the return leg ends at the vehicle's home
// when it is known), then the flown mission track in red, 4 px; each only with 2 points or more.
std::vector<MapPolyline> missionPolylines(const MissionPlan& plan,
                                          const std::vector<GeoCoordinate>& missionTrack,
                                          const std::optional<GeoCoordinate>& home);

// Where the insert handle stands: halfway (in degrees, not along the geodesic) between the
// points around the insert position; nothing when there is no such pair.
std::optional<GeoCoordinate> insertMidpoint(const MissionPlan& plan, bool insertBeforeLanding,
                                            std::optional<int> insertBeforeWaypointIndex);

// A gimbal wedge to draw: where, and the compass heading its middle points to.
struct GimbalWedge {
    GeoCoordinate point;
    double headingDeg = 0.0;

    bool operator==(const GimbalWedge&) const = default;
};
std::vector<GimbalWedge> gimbalWedges(const MissionPlan& plan);

}  // namespace kestrix
