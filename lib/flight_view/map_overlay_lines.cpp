/*
 * Turns tracks, racetracks and the mission plan into lines, wedges and a handle position for the
 * map to draw. The functions are pure: they keep no state and return fresh lists, in which the
 * order is the drawing order. Colours and widths are chosen here, while round caps and joins come
 * from one shared helper.
 */
#include "flight_view/map_overlay_lines.h"

#include "core/app_theme.h"
#include "core/status_colors.h"

namespace kestrix {

using namespace status_colors;

namespace {

MapPolyline line(std::vector<GeoCoordinate> points, QRgb color, double width) {
    MapPolyline polyline;
    polyline.points = std::move(points);
    polyline.color = QColor::fromRgba(color);
    polyline.width = width;
    polyline.cap = Qt::RoundCap;
    polyline.join = Qt::RoundJoin;
    return polyline;
}

GeoCoordinate midpoint(const GeoCoordinate& a, const GeoCoordinate& b) {
    return {(a.latitude + b.latitude) / 2.0, (a.longitude + b.longitude) / 2.0};
}

}  // namespace

std::vector<MapPolyline> historyPolylines(const TrackMap& tracks, std::optional<int> selectedSystemId) {
    std::vector<MapPolyline> lines;
    for (const auto& [systemId, points] : tracks) {
        // Skipped here and added after the loop, so that the selected track ends up last. Without
        // a selection each track keeps its vehicle's colour.
        if (selectedSystemId && systemId == *selectedSystemId) continue;
        lines.push_back(line(points, AppTheme::vehicleColor(systemId).rgba(), 2.0));
    }
    if (selectedSystemId) {
        if (auto it = tracks.find(*selectedSystemId); it != tracks.end()) {
            lines.push_back(line(it->second, kPinkRed, 2.0));
        }
    }
    return lines;
}

std::vector<MapPolyline> reconPolylines(const std::vector<ReconOverlay>& overlays) {
    std::vector<MapPolyline> lines;
    for (const ReconOverlay& overlay : overlays) {
        MapPolyline outline = line(overlay.outline, kCyan, 3.0);
        if (overlay.preview) outline.dashPattern = {12.0, 8.0};
        lines.push_back(std::move(outline));
    }
    return lines;
}

std::vector<MapPolyline> missionPolylines(const MissionPlan& plan,
                                          const std::vector<GeoCoordinate>& missionTrack,
                                          const std::optional<GeoCoordinate>& home) {
    std::vector<MapPolyline> lines;
    std::vector<GeoCoordinate> route = plan.route();
    if (route.size() >= 2) lines.push_back(line(std::move(route), kYellow, 3.0));
    std::vector<GeoCoordinate> returnLeg = plan.returnLeg();
    // Only the end point is exchanged for the home position; the leg still starts where the plan
    // says.
    if (returnLeg.size() >= 2 && home) returnLeg.back() = *home;
    if (returnLeg.size() >= 2) lines.push_back(line(std::move(returnLeg), kYellow, 3.0));
    if (missionTrack.size() >= 2) lines.push_back(line(missionTrack, kPinkRed, 4.0));
    return lines;
}

// The landing flag wins over the index. With three waypoints, index 0 gives the middle between
// take-off and waypoint 0, index 2 the middle between waypoints 1 and 2, and index 3 gives
// nothing.
std::optional<GeoCoordinate> insertMidpoint(const MissionPlan& plan, bool insertBeforeLanding,
                                            std::optional<int> insertBeforeWaypointIndex) {
    if (!plan.takeoff) return std::nullopt;
    const auto& waypoints = plan.waypoints;
    if (insertBeforeLanding) {
        if (plan.landing && !waypoints.empty()) {
            return midpoint(waypoints.back().position, plan.landing->position);
        }
        return std::nullopt;
    }
    if (!insertBeforeWaypointIndex) return std::nullopt;
    const int i = *insertBeforeWaypointIndex;
    if (i < 0 || i >= static_cast<int>(waypoints.size())) return std::nullopt;
    const GeoCoordinate before =
        i == 0 ? plan.takeoff->position : waypoints[static_cast<std::size_t>(i - 1)].position;
    return midpoint(before, waypoints[static_cast<std::size_t>(i)].position);
}

std::vector<GimbalWedge> gimbalWedges(const MissionPlan& plan) {
    std::vector<GimbalWedge> wedges;
    const std::vector<std::optional<double>> headings = missionGimbalHeadings(plan);
    if (headings.empty() || !plan.takeoff) return wedges;
    if (headings[0]) wedges.push_back({plan.takeoff->position, *headings[0]});
    // Headings are shifted by one against the waypoints: entry 0 belongs to the take-off and entry
    // i + 1 to waypoint i. The second bound guards a shorter list: with three waypoints and three
    // headings the loop ends after waypoint 1.
    for (std::size_t i = 0; i < plan.waypoints.size() && i + 1 < headings.size(); ++i) {
        if (headings[i + 1]) wedges.push_back({plan.waypoints[i].position, *headings[i + 1]});
    }
    return wedges;
}

}  // namespace kestrix
