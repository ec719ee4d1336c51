#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "maps/scene_3d.h"
#include "mission/mission_plan.h"
#include "mission/mission_planning_event.h"
#include "telemetry/telemetry_state.h"

// What the 3D map area puts on the globe from the plan, the flown tracks, the guide points and
// the reconnaissance patrols, and what the globe's taps and drags mean for mission planning.

namespace kestrix {

struct Map3DGuideDisc {
    bool canFly = false;
    bool canRecon = false;
    bool isNext = false;  // the queued next point rather than the current one
    std::optional<QString> label;
    GeoCoordinate point;
    bool showMenu = false;
    int systemId = 0;
    bool operator==(const Map3DGuideDisc&) const = default;
};

struct Map3DReconOverlay {
    std::vector<GeoCoordinate> outline;
    bool preview = false;  // shown while the recon dialog is open
    int systemId = 0;
    GeoCoordinate target;
    bool operator==(const Map3DReconOverlay&) const = default;
};

// The leg a waypoint is inserted into, from the planning state's insert target.
struct Map3DInsertTarget {
    std::optional<int> insertBeforeWaypointIndex;
    bool insertBeforeLanding = false;
};

namespace Map3DMarkerIds {
// The index of "wp:<n>", none for any other id.
std::optional<int> waypointIndex(const QString& id);
QString guide(const Map3DGuideDisc& disc);
}  // namespace Map3DMarkerIds

std::optional<std::pair<GeoCoordinate, GeoCoordinate>> map3dInsertLeg(const MissionPlan& plan,
                                                                       const Map3DInsertTarget& target);
std::optional<GeoCoordinate> map3dInsertMidpoint(const MissionPlan& plan, const Map3DInsertTarget& target);
std::optional<double> map3dInsertAltitude(const MissionPlan& plan, const Map3DInsertTarget& target);

// The vehicles with a position, in system-id order; none when vehicles are not shown.
std::vector<Scene3DVehicle> map3dVehicles(const TelemetryState& telemetry, bool showVehicles);

std::vector<Scene3DMarker> map3dMarkers(const MissionPlan& plan, const std::optional<QString>& draggingId,
                                        const std::vector<Map3DGuideDisc>& guideDiscs,
                                        const std::optional<GeoCoordinate>& home, const Map3DInsertTarget& target,
                                        bool severalVehicles, const std::vector<Map3DReconOverlay>& reconOverlays);

// History tracks are given in the order they are to be considered (the map's order).
std::vector<Scene3DPolyline> map3dPolylines(const MissionPlan& plan,
                                            const std::vector<std::pair<int, std::vector<GeoCoordinate>>>& historyTracks,
                                            const std::optional<GeoCoordinate>& home,
                                            const std::vector<Map3DReconOverlay>& reconOverlays,
                                            std::optional<int> selectedSystemId);

// The planning event of a marker tap or drag on the globe; none for markers that only show.
std::optional<MissionPlanningEvent> map3dPlanningEventForTap(const QString& markerId);
std::optional<MissionPlanningEvent> map3dPlanningEventForDrag(const QString& markerId, double lat, double lon);

}  // namespace kestrix
