/*
 * Builds the vehicles, markers and polylines of the 3D scene from telemetry and the mission plan,
 * and turns taps and drags on markers back into planning events. The marker ids join the two
 * directions: map3dMarkers writes a waypoint's index into its id, and the event functions read it
 * back. The functions keep no state of their own, so each list is built anew from the arguments.
 */
#include "maps/map_3d_scene_lists.h"

#include <cmath>

#include "core/app_theme.h"
#include "mission/mission_item_codec.h"

namespace kestrix {

namespace {

constexpr quint32 kMissionYellow = 0xFFFFE000u;
constexpr quint32 kHomeGreen = 0xFF2E7D32u;
constexpr quint32 kSelectedVehicle = 0xFFFF3860u;
constexpr quint32 kReconOutline = 0xFF00D4FFu;
constexpr quint32 kOfflineVehicle = 0xFF8BAFC9u;

quint32 vehicleColor(int systemId) { return AppTheme::vehicleColor(systemId).rgba(); }

// Fills what the markers have in common, with mission yellow as the colour; callers then set the
// flags and extras, and home its own colour.
Scene3DMarker marker(QString id, GeoCoordinate at, std::optional<double> altRelM, Scene3DMarkerStyle style,
                     QString text = {}) {
    Scene3DMarker m;
    m.id = std::move(id);
    m.lat = at.latitude;
    m.lon = at.longitude;
    m.altRelM = altRelM;
    m.style = style;
    m.text = std::move(text);
    m.color = kMissionYellow;
    return m;
}

Scene3DPoint point(GeoCoordinate at, std::optional<double> altRelM) { return {at.latitude, at.longitude, altRelM}; }

std::vector<Scene3DPoint> flat(const std::vector<GeoCoordinate>& points) {
    std::vector<Scene3DPoint> out;
    out.reserve(points.size());
    for (const auto& p : points) out.push_back(point(p, std::nullopt));
    return out;
}

// Lets the callers index plan.waypoints directly: with three waypoints, 0 to 2 pass, while 3, -1
// and a missing index do not.
bool validIndex(const MissionPlan& plan, const Map3DInsertTarget& target) {
    return target.insertBeforeWaypointIndex && *target.insertBeforeWaypointIndex >= 0 &&
           *target.insertBeforeWaypointIndex < static_cast<int>(plan.waypoints.size());
}

}  // namespace

// "wp:12" gives 12, while "wp:" and "wp:a" give none. The index is not compared with a plan here,
// so it may be out of range for the current one.
std::optional<int> Map3DMarkerIds::waypointIndex(const QString& id) {
    if (!id.startsWith(QLatin1String("wp:"))) return std::nullopt;
    bool ok = false;
    const int index = id.mid(3).toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return index;
}

// Vehicle 3 gets "guide:3", or "guide:next-3" for its next disc, so the two can be listed together
// under different ids.
QString Map3DMarkerIds::guide(const Map3DGuideDisc& disc) {
    return QStringLiteral("guide:") + (disc.isNext ? QStringLiteral("next-") : QString()) +
           QString::number(disc.systemId);
}

// The two ends of the leg that a new waypoint would split. A takeoff is required in every case,
// and insertBeforeLanding takes precedence over an index.
std::optional<std::pair<GeoCoordinate, GeoCoordinate>> map3dInsertLeg(const MissionPlan& plan,
                                                                       const Map3DInsertTarget& target) {
    if (!plan.takeoff) return std::nullopt;
    if (target.insertBeforeLanding) {
        if (plan.landing && !plan.waypoints.empty()) {
            return std::pair{plan.waypoints.back().position, plan.landing->position};
        }
        return std::nullopt;
    }
    if (!validIndex(plan, target)) return std::nullopt;
    const int i = *target.insertBeforeWaypointIndex;
    // The first waypoint has none before it, so its leg starts at the takeoff.
    const GeoCoordinate from = i > 0 ? plan.waypoints[i - 1].position : plan.takeoff->position;
    return std::pair{from, plan.waypoints[i].position};
}

std::optional<GeoCoordinate> map3dInsertMidpoint(const MissionPlan& plan, const Map3DInsertTarget& target) {
    auto leg = map3dInsertLeg(plan, target);
    if (!leg) return std::nullopt;
    return GeoCoordinate{(leg->first.latitude + leg->second.latitude) / 2,
                         (leg->first.longitude + leg->second.longitude) / 2};
}

// Follows the same cases as map3dInsertLeg, so that height and midpoint belong to the same leg.
std::optional<double> map3dInsertAltitude(const MissionPlan& plan, const Map3DInsertTarget& target) {
    if (!plan.takeoff) return std::nullopt;
    if (target.insertBeforeLanding) {
        // The landing itself is not checked here; map3dMarkers asks for the height only after a
        // midpoint was found, which already needs a landing.
        if (plan.waypoints.empty()) return std::nullopt;
        return plan.waypoints.back().altitudeM / 2;  // the landing end counts as height 0
    }
    if (!validIndex(plan, target)) return std::nullopt;
    const int i = *target.insertBeforeWaypointIndex;
    const double previous = i > 0 ? plan.waypoints[i - 1].altitudeM : plan.takeoff->altitudeM;
    // A takeoff height of 20 m and a first waypoint at 60 m give 40 m.
    return (previous + plan.waypoints[i].altitudeM) / 2;
}

std::vector<Scene3DVehicle> map3dVehicles(const TelemetryState& telemetry, bool showVehicles) {
    std::vector<Scene3DVehicle> out;
    if (!showVehicles) return out;
    // Counts all vehicles, not just the positioned ones, so a single drawn vehicle still gets its
    // number when others have no position yet.
    const bool several = telemetry.vehicles.size() > 1;
    for (const DroneStatus& drone : telemetry.positioned()) {
        Scene3DVehicle v;
        v.id = drone.systemId;
        // Dereferenced without a check, so this relies on positioned() returning only vehicles
        // that have a position.
        v.lat = drone.position->latitude;
        v.lon = drone.position->longitude;
        v.altRelM = drone.position->altitude;
        // Yaw is in radians and is preferred: 1.5708 becomes about 90 degrees. The heading is used
        // as it is, and 0 when neither is known.
        v.headingDeg = drone.attitude ? drone.attitude->yaw * 180.0 / M_PI : drone.heading.value_or(0.0);
        const bool offline = telemetry.freshnessOf(drone.systemId) == VehicleFreshness::offline;
        v.selected = telemetry.selectedSystemId == drone.systemId;
        v.faded = offline;
        // Offline comes first: a selected vehicle that goes offline takes the offline colour but
        // keeps its selected flag.
        v.color = offline ? kOfflineVehicle : v.selected ? kSelectedVehicle : vehicleColor(drone.systemId);
        if (several) v.label = QString::number(drone.systemId);
        out.push_back(v);
    }
    return out;
}

std::vector<Scene3DMarker> map3dMarkers(const MissionPlan& plan, const std::optional<QString>& draggingId,
                                        const std::vector<Map3DGuideDisc>& guideDiscs,
                                        const std::optional<GeoCoordinate>& home, const Map3DInsertTarget& target,
                                        bool severalVehicles, const std::vector<Map3DReconOverlay>& reconOverlays) {
    std::vector<Scene3DMarker> out;
    if (home) {
        Scene3DMarker m = marker(QStringLiteral("home"), *home, std::nullopt, Scene3DMarkerStyle::home);
        m.color = kHomeGreen;
        out.push_back(m);
    }
    // Entry 0 belongs to the takeoff and entry i + 1 to waypoint i, so waypoint 2 reads entry 3. A
    // missing or empty entry just leaves out that wedge.
    const std::vector<std::optional<double>> headings = missionGimbalHeadings(plan);
    if (plan.takeoff && !headings.empty() && headings[0]) {
        Scene3DMarker m = marker(QStringLiteral("wedge:takeoff"), plan.takeoff->position, plan.takeoff->altitudeM,
                                 Scene3DMarkerStyle::wedge);
        m.headingDeg = headings[0];
        out.push_back(m);
    }
    for (size_t i = 0; i < plan.waypoints.size(); ++i) {
        if (i + 1 < headings.size() && headings[i + 1]) {
            Scene3DMarker m = marker(QStringLiteral("wedge:%1").arg(i), plan.waypoints[i].position,
                                     plan.waypoints[i].altitudeM, Scene3DMarkerStyle::wedge);
            m.headingDeg = headings[i + 1];
            out.push_back(m);
        }
    }
    if (plan.takeoff) {
        Scene3DMarker m = marker(QStringLiteral("takeoff"), plan.takeoff->position, std::nullopt,
                                 Scene3DMarkerStyle::disc, QStringLiteral("T"));
        // Not draggable, and map3dPlanningEventForTap gives none for this id, so a tap here leads
        // to no planning event by that route.
        m.tappable = true;
        out.push_back(m);
    }
    const std::vector<int> sequences = missionWaypointSequences(plan);
    for (size_t i = 0; i < plan.waypoints.size(); ++i) {
        // The id holds the index in the plan, not the number shown on the disc; taps and drags
        // depend on that.
        const QString id = QStringLiteral("wp:%1").arg(i);
        // If the sequence list is too short, the number falls back to the index plus 2, so the
        // first waypoint shows 2.
        const int number = i < sequences.size() ? sequences[i] : static_cast<int>(i) + 2;
        Scene3DMarker m = marker(id, plan.waypoints[i].position, plan.waypoints[i].altitudeM,
                                 Scene3DMarkerStyle::disc, QString::number(number));
        m.tappable = m.draggable = m.dropLine = true;
        // With no drag going on, draggingId is empty and equals no id.
        m.highlighted = draggingId == id;
        out.push_back(m);
    }
    if (plan.landing) {
        Scene3DMarker m = marker(QStringLiteral("landing"), plan.landing->position, std::nullopt,
                                 Scene3DMarkerStyle::disc, QStringLiteral("L"));
        m.tappable = m.draggable = true;
        m.highlighted = draggingId == QStringLiteral("landing");
        out.push_back(m);
    }
    // A missing or stale target yields no midpoint, and so no insert marker.
    if (auto mid = map3dInsertMidpoint(plan, target)) {
        Scene3DMarker m = marker(QStringLiteral("insert"), *mid, map3dInsertAltitude(plan, target),
                                 Scene3DMarkerStyle::insert);
        m.tappable = true;
        out.push_back(m);
    }
    for (const auto& overlay : reconOverlays) {
        // A preview gets no target marker; only its outline is drawn, by map3dPolylines.
        if (overlay.preview) continue;
        Scene3DMarker m = marker(QStringLiteral("recon:%1").arg(overlay.systemId), overlay.target, std::nullopt,
                                 Scene3DMarkerStyle::disc, QStringLiteral("P"));
        if (severalVehicles) m.sub = QString::number(overlay.systemId);
        out.push_back(m);
    }
    for (const auto& disc : guideDiscs) {
        Scene3DMarker m = marker(Map3DMarkerIds::guide(disc), disc.point, std::nullopt, Scene3DMarkerStyle::disc,
                                 disc.canFly ? QStringLiteral("G") : QStringLiteral("P"));
        m.sub = disc.label;
        m.tappable = true;
        m.reportScreen = disc.showMenu;
        out.push_back(m);
    }
    return out;
}

std::vector<Scene3DPolyline> map3dPolylines(
    const MissionPlan& plan, const std::vector<std::pair<int, std::vector<GeoCoordinate>>>& historyTracks,
    const std::optional<GeoCoordinate>& home, const std::vector<Map3DReconOverlay>& reconOverlays,
    std::optional<int> selectedSystemId) {
    std::vector<Scene3DPolyline> out;
    auto addTrack = [&](int id, const std::vector<GeoCoordinate>& points) {
        // Fewer than two points make no line.
        if (points.size() < 2) return;
        const bool selected = selectedSystemId == id;
        out.push_back(Scene3DPolyline{QStringLiteral("history:%1").arg(id), flat(points),
                                      selected ? kSelectedVehicle : vehicleColor(id), 2, false, true});
    };
    // The selected vehicle's track is drawn last, on top.
    for (const auto& [id, points] : historyTracks) {
        // With no selection every track is added here, and the second loop adds nothing.
        if (selectedSystemId != id) addTrack(id, points);
    }
    for (const auto& [id, points] : historyTracks) {
        if (selectedSystemId == id) addTrack(id, points);
    }
    for (const auto& overlay : reconOverlays) {
        if (overlay.outline.size() < 2) continue;
        // The preview flag is part of the id, so "recon:3:true" and "recon:3:false" can stand side
        // by side for one vehicle.
        out.push_back(Scene3DPolyline{
            QStringLiteral("recon:%1:%2").arg(overlay.systemId).arg(overlay.preview ? "true" : "false"),
            flat(overlay.outline), kReconOutline, 3, overlay.preview, true});
    }
    if (plan.takeoff) {
        // The takeoff position appears twice to draw the vertical climb. A takeoff to 20 m, one
        // waypoint at 50 m and a landing give the heights 0, 20, 50 and 0.
        std::vector<Scene3DPoint> route{point(plan.takeoff->position, 0.0),
                                        point(plan.takeoff->position, plan.takeoff->altitudeM)};
        for (const auto& wp : plan.waypoints) route.push_back(point(wp.position, wp.altitudeM));
        if (plan.landing) route.push_back(point(plan.landing->position, 0.0));
        out.push_back(Scene3DPolyline{QStringLiteral("route"), std::move(route), kMissionYellow, 3, false, false});
    }
    const std::vector<GeoCoordinate> leg = plan.returnLeg();
    if (leg.size() >= 2 && plan.takeoff) {
        const GeoCoordinate a = leg.front();
        // The return starts where the route ends: on the ground after a landing, otherwise at the
        // last waypoint's height.
        const double h = plan.landing ? 0.0 : (plan.waypoints.empty() ? 0.0 : plan.waypoints.back().altitudeM);
        const double r = plan.returnAltitudeM;
        // A known home replaces the end point of the plan's own return leg.
        const GeoCoordinate b = home ? *home : leg.back();
        // Straight up or down to the return altitude, across, then down to 0. From a last waypoint
        // at 50 m with a return altitude of 80 m, the heights are 50, 80, 80 and 0.
        out.push_back(Scene3DPolyline{QStringLiteral("return"),
                                      {point(a, h), point(a, r), point(b, r), point(b, 0.0)},
                                      kMissionYellow, 3, false, false});
    }
    return out;
}

// Ids of other markers, such as takeoff, home, recon and guide discs, give none, so the caller
// must handle those itself if they matter.
std::optional<MissionPlanningEvent> map3dPlanningEventForTap(const QString& markerId) {
    if (auto index = Map3DMarkerIds::waypointIndex(markerId)) return MissionWaypointTapped{*index};
    if (markerId == QLatin1String("landing")) return MissionLandingTapped{};
    if (markerId == QLatin1String("insert")) return MissionInsertWaypointPressed{};
    return std::nullopt;
}

// Answers just the markers that map3dMarkers makes draggable, the waypoints and the landing. The
// event carries only latitude and longitude, so a drag brings no new height.
std::optional<MissionPlanningEvent> map3dPlanningEventForDrag(const QString& markerId, double lat, double lon) {
    if (auto index = Map3DMarkerIds::waypointIndex(markerId)) return MissionWaypointMoved{*index, {lat, lon}};
    if (markerId == QLatin1String("landing")) return MissionLandingMoved{{lat, lon}};
    return std::nullopt;
}

}  // namespace kestrix
