#pragma once

#include <optional>
#include <vector>

#include "mission/camera_settings.h"
#include "mission/geo_coordinate.h"
#include "mission/mission_point.h"

namespace kestrix {

// The operator's mission: take-off point, route points in flight order, an optional landing
// and an optional return-home leg. A value: every edit returns a new plan, and a refused edit
// returns a plan equal to this one, so callers need no error path.
//
// Rows address the parts of a plan: 0 the take-off point, 1..n the route points, then the
// landing (when there is one), then the return-home leg (when there is one).
struct MissionPlan {
    static constexpr double kDefaultReturnAltitudeM = 30.0;
    static constexpr double kTakeoffAltitudeM = 30.0;

    std::optional<MissionPoint> takeoff;
    std::vector<MissionPoint> waypoints;
    std::optional<LandingPoint> landing;
    bool hasReturnHome = false;
    double returnAltitudeM = kDefaultReturnAltitudeM;

    bool operator==(const MissionPlan&) const = default;

    static const MissionPlan& empty();

    // Queries.
    int length() const;
    bool canPlaceLanding() const;
    bool canAddReturnHome() const;
    bool isLandingRow(int row) const;
    bool isReturnRow(int row) const;
    bool isRoutePointRow(int row) const;
    // The mission line: take-off, every route point, then the landing. Empty without take-off.
    std::vector<GeoCoordinate> route() const;
    // The return line from the landing (or the last route point) to the take-off point.
    std::vector<GeoCoordinate> returnLeg() const;

    // Structure edits.
    MissionPlan placeTakeoff(GeoCoordinate position) const;
    MissionPlan addWaypoint(GeoCoordinate position) const;
    MissionPlan insertWaypointBefore(int index) const;
    MissionPlan insertWaypointBeforeLanding() const;
    MissionPlan moveWaypoint(int index, GeoCoordinate position) const;
    MissionPlan moveLanding(GeoCoordinate position) const;
    MissionPlan placeLanding(GeoCoordinate position) const;
    MissionPlan addReturnHome() const;
    MissionPlan removeAt(int row) const;

    // Value edits by row.
    MissionPlan updateAltitude(int row, double altitudeM) const;
    MissionPlan updateUseSpeed(int row, bool useSpeed) const;
    MissionPlan updateSpeed(int row, double speedMps) const;
    MissionPlan updateHold(int row, double holdS) const;
    MissionPlan updateYaw(int row, std::optional<double> yawDeg) const;
    MissionPlan updateKind(int row, MissionPointKind kind) const;
    MissionPlan updateLoiterRadius(int row, double radiusM) const;
    MissionPlan updateLoiterDirection(int row, bool counterClockwise) const;
    MissionPlan updateDelay(int row, std::optional<double> delayS) const;
    MissionPlan updateCamera(int row, const CameraSettings& camera) const;

private:
    enum class RowKind { none, takeoff, routePoint, landing, returnLeg };
    RowKind rowKind(int row) const;
    MissionPlan withRoutePoint(int row, const MissionPoint& point) const;
};

// For the take-off point followed by each route point: the compass heading of its gimbal
// wedge, or none when the point does not set the gimbal. Empty without a take-off point.
std::vector<std::optional<double>> missionGimbalHeadings(const MissionPlan& plan);

}  // namespace kestrix
