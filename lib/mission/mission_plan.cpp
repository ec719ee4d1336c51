/*
 * Holds the editing rules of a mission plan as functions that leave the plan untouched and return
 * a changed copy. A refused edit returns an equal copy, so a caller notices a refusal only by
 * comparing. Rows count the take-off as 0, then the waypoints, the landing if there is one, and
 * the return-home last; rowKind() turns a row into one of these and guards the update functions.
 * Functions that take an index instead count waypoints from 0, so waypoint index 0 is row 1.
 */
#include "mission/mission_plan.h"

#include <cmath>

#include "mission/geodesy.h"

namespace kestrix {

namespace {

GeoCoordinate midpoint(const GeoCoordinate& a, const GeoCoordinate& b) {
    // Arithmetic mean, not the great-circle midpoint: the points are close together and the
    // operator expects the marker halfway along the drawn line.
    return GeoCoordinate{(a.latitude + b.latitude) / 2.0, (a.longitude + b.longitude) / 2.0};
}

// Refused speeds: 0 or less, and anything not finite, which no vehicle can fly.
bool speedAccepted(double speedMps) { return std::isfinite(speedMps) && speedMps > 0.0; }

}  // namespace

// One shared plan, built on first use and valid for the rest of the program, so the reference may
// be kept.
const MissionPlan& MissionPlan::empty() {
    static const MissionPlan plan;
    return plan;
}

// The number of rows: take-off, three waypoints, landing and return-home make 6.
int MissionPlan::length() const {
    return static_cast<int>(waypoints.size()) + (takeoff ? 1 : 0) + (landing ? 1 : 0) + (hasReturnHome ? 1 : 0);
}

// A return-home already in the plan does not stop a landing from being placed; the landing takes
// the row ahead of it.
bool MissionPlan::canPlaceLanding() const { return takeoff && !waypoints.empty() && !landing; }

bool MissionPlan::canAddReturnHome() const { return takeoff && !waypoints.empty() && !hasReturnHome; }

bool MissionPlan::isLandingRow(int row) const {
    // With three waypoints in rows 1 to 3, the landing is row 4.
    return landing && takeoff && row == static_cast<int>(waypoints.size()) + 1;
}

// Always the last row, so its number moves when a landing or waypoint is added or removed.
bool MissionPlan::isReturnRow(int row) const { return hasReturnHome && takeoff && row == length() - 1; }

bool MissionPlan::isRoutePointRow(int row) const { return row > 0 && !isLandingRow(row) && !isReturnRow(row); }

// The line flown outwards, empty without a take-off. The way home is not included; returnLeg()
// supplies it.
std::vector<GeoCoordinate> MissionPlan::route() const {
    std::vector<GeoCoordinate> points;
    if (!takeoff) {
        return points;
    }
    // Two extra places, for the take-off and a possible landing.
    points.reserve(waypoints.size() + 2);
    points.push_back(takeoff->position);
    for (const MissionPoint& p : waypoints) {
        points.push_back(p.position);
    }
    if (landing) {
        points.push_back(landing->position);
    }
    return points;
}

std::vector<GeoCoordinate> MissionPlan::returnLeg() const {
    if (!hasReturnHome || !takeoff || waypoints.empty()) {
        return {};
    }
    // The way home starts where the route ends and leads to the take-off point.
    const GeoCoordinate from = landing ? landing->position : waypoints.back().position;
    return {from, takeoff->position};
}

MissionPlan MissionPlan::placeTakeoff(GeoCoordinate position) const {
    // An existing take-off is not replaced. Waypoints read from a vehicle without a take-off stay
    // in place behind the new one.
    if (takeoff || !position.isFinite()) {
        return *this;
    }
    MissionPlan plan = *this;
    plan.takeoff = MissionPoint::at(position, kTakeoffAltitudeM);
    return plan;
}

MissionPlan MissionPlan::addWaypoint(GeoCoordinate position) const {
    // The new point goes at the end of the route, so it is refused once a landing or return-home
    // closes the plan. The insert functions still work then.
    if (!takeoff || landing || hasReturnHome || !position.isFinite()) {
        return *this;
    }
    // Altitude carries over from the point before: after a take-off at 40 m the first waypoint
    // gets 40, and if that is raised to 60 the next one gets 60.
    const double altitude = waypoints.empty() ? takeoff->altitudeM : waypoints.back().altitudeM;
    MissionPlan plan = *this;
    plan.waypoints.push_back(MissionPoint::at(position, altitude));
    return plan;
}

MissionPlan MissionPlan::insertWaypointBefore(int index) const {
    // An index equal to the waypoint count is refused too; the gap ahead of the landing belongs to
    // insertWaypointBeforeLanding().
    if (!takeoff || index < 0 || index >= static_cast<int>(waypoints.size())) {
        return *this;
    }
    // Refers to this plan, not to the copy, so the insertion below cannot invalidate it.
    const MissionPoint& previous = index == 0 ? *takeoff : waypoints[index - 1];
    const MissionPoint point =
        MissionPoint::at(midpoint(previous.position, waypoints[index].position), previous.altitudeM);
    MissionPlan plan = *this;
    plan.waypoints.insert(plan.waypoints.begin() + index, point);
    return plan;
}

MissionPlan MissionPlan::insertWaypointBeforeLanding() const {
    if (!takeoff || !landing || waypoints.empty()) {
        return *this;
    }
    const MissionPoint& last = waypoints.back();
    MissionPlan plan = *this;
    // Appending is enough, because the landing is stored apart from the waypoints.
    plan.waypoints.push_back(MissionPoint::at(midpoint(last.position, landing->position), last.altitudeM));
    return plan;
}

MissionPlan MissionPlan::moveWaypoint(int index, GeoCoordinate position) const {
    if (index < 0 || index >= static_cast<int>(waypoints.size()) || !position.isFinite()) {
        return *this;
    }
    MissionPlan plan = *this;
    plan.waypoints[index].position = position;
    return plan;
}

MissionPlan MissionPlan::moveLanding(GeoCoordinate position) const {
    if (!landing || !position.isFinite()) {
        return *this;
    }
    MissionPlan plan = *this;
    plan.landing->position = position;
    return plan;
}

MissionPlan MissionPlan::placeLanding(GeoCoordinate position) const {
    if (!canPlaceLanding() || !position.isFinite()) {
        return *this;
    }
    MissionPlan plan = *this;
    // Everything but the position starts from the defaults of LandingPoint; nothing is taken over
    // from the last waypoint.
    LandingPoint l;
    l.position = position;
    plan.landing = l;
    return plan;
}

MissionPlan MissionPlan::addReturnHome() const {
    if (!canAddReturnHome()) {
        return *this;
    }
    MissionPlan plan = *this;
    plan.hasReturnHome = true;
    // Set afresh on each adding, so an altitude edited before a removal does not come back.
    plan.returnAltitudeM = kDefaultReturnAltitudeM;
    return plan;
}

MissionPlan MissionPlan::removeAt(int row) const {
    if (row < 0 || !takeoff) {
        return *this;
    }
    if (row == 0) {
        // Landing, return-home and the row functions depend on the take-off, so removing it clears
        // the whole plan.
        return empty();
    }
    MissionPlan plan = *this;
    if (isReturnRow(row)) {
        plan.hasReturnHome = false;
        return plan;
    }
    if (isLandingRow(row)) {
        plan.landing.reset();
        return plan;
    }
    if (row - 1 < static_cast<int>(waypoints.size())) {
        // Row 2 is waypoint index 1. The rows behind it move up by one.
        plan.waypoints.erase(plan.waypoints.begin() + (row - 1));
        // A landing may be placed only behind a waypoint, so it goes with the last one.
        if (plan.waypoints.empty()) {
            plan.landing.reset();
        }
        return plan;
    }
    return *this;
}

// The bounds check comes first, which lets whatever is left at the end count as a route point. The
// return-home and landing tests cannot claim row 0, as both require a take-off ahead of them.
MissionPlan::RowKind MissionPlan::rowKind(int row) const {
    if (!takeoff || row < 0 || row >= length()) {
        return RowKind::none;
    }
    if (isReturnRow(row)) {
        return RowKind::returnLeg;
    }
    if (isLandingRow(row)) {
        return RowKind::landing;
    }
    if (row == 0) {
        return RowKind::takeoff;
    }
    return RowKind::routePoint;
}

// Does not check the row: callers must have found RowKind::routePoint first, or the index falls
// outside the waypoints.
MissionPlan MissionPlan::withRoutePoint(int row, const MissionPoint& point) const {
    MissionPlan plan = *this;
    plan.waypoints[row - 1] = point;
    return plan;
}

MissionPlan MissionPlan::updateAltitude(int row, double altitudeM) const {
    // Needed ahead of the comparison below, because NaN <= 0.0 is false and would slip through.
    if (!std::isfinite(altitudeM)) {
        return *this;
    }
    const RowKind kind = rowKind(row);
    // Only the landing may sit at 0 or below (a landing item's altitude is the vehicle's business).
    if (kind != RowKind::landing && altitudeM <= 0.0) {
        return *this;
    }
    MissionPlan plan = *this;
    switch (kind) {
    case RowKind::none:
        return *this;
    case RowKind::returnLeg:
        // The return-home row has no point of its own; its altitude lives in the plan.
        plan.returnAltitudeM = altitudeM;
        return plan;
    case RowKind::landing:
        plan.landing->altitudeM = altitudeM;
        return plan;
    case RowKind::takeoff:
        plan.takeoff->altitudeM = altitudeM;
        return plan;
    case RowKind::routePoint:
        plan.waypoints[row - 1].altitudeM = altitudeM;
        return plan;
    }
    return *this;
}

// Changes the flag alone. The stored speed survives switching off and applies again when the flag
// returns.
MissionPlan MissionPlan::updateUseSpeed(int row, bool useSpeed) const {
    MissionPlan plan = *this;
    switch (rowKind(row)) {
    case RowKind::landing:
        plan.landing->useSpeed = useSpeed;
        return plan;
    case RowKind::takeoff:
        plan.takeoff->useSpeed = useSpeed;
        return plan;
    case RowKind::routePoint:
        plan.waypoints[row - 1].useSpeed = useSpeed;
        return plan;
    default:
        return *this;
    }
}

// Stores the speed without setting useSpeed, so the value is not uploaded until that flag is on.
MissionPlan MissionPlan::updateSpeed(int row, double speedMps) const {
    if (!speedAccepted(speedMps)) {
        return *this;
    }
    MissionPlan plan = *this;
    switch (rowKind(row)) {
    case RowKind::landing:
        plan.landing->speedMps = speedMps;
        return plan;
    case RowKind::takeoff:
        plan.takeoff->speedMps = speedMps;
        return plan;
    case RowKind::routePoint:
        plan.waypoints[row - 1].speedMps = speedMps;
        return plan;
    default:
        return *this;
    }
}

MissionPlan MissionPlan::updateHold(int row, double holdS) const {
    // Zero is accepted here and means no hold, whereas updateDelay() refuses 0 and takes an empty
    // value for "no delay".
    if (!std::isfinite(holdS) || holdS < 0.0 || rowKind(row) != RowKind::routePoint) {
        return *this;
    }
    return withRoutePoint(row, waypoints[row - 1].copyWith({.holdS = holdS}));
}

MissionPlan MissionPlan::updateYaw(int row, std::optional<double> yawDeg) const {
    // Both ends are allowed; 181 is refused, not wrapped to -179. An empty yaw passes and clears
    // the heading.
    if (yawDeg && !(std::isfinite(*yawDeg) && *yawDeg >= -180.0 && *yawDeg <= 180.0)) {
        return *this;
    }
    if (rowKind(row) != RowKind::routePoint) {
        return *this;
    }
    const MissionPoint& point = waypoints[row - 1];
    // A loiter circles its point; a heading there means nothing.
    if (point.kind == MissionPointKind::loiter) {
        return *this;
    }
    // An empty yawDeg looks the same as a field left out of the change, so clearYaw has to say
    // that the heading should go.
    return withRoutePoint(row, point.copyWith({.yawDeg = yawDeg, .clearYaw = !yawDeg}));
}

MissionPlan MissionPlan::updateKind(int row, MissionPointKind kind) const {
    if (rowKind(row) != RowKind::routePoint) {
        return *this;
    }
    const MissionPoint& point = waypoints[row - 1];
    if (point.kind == kind) {
        return *this;
    }
    // Turning a waypoint into a loiter discards its heading, in line with updateYaw(). Turning it
    // back does not restore it.
    return withRoutePoint(row, point.copyWith({.kind = kind, .clearYaw = kind == MissionPointKind::loiter}));
}

MissionPlan MissionPlan::updateLoiterRadius(int row, double radiusM) const {
    // Negative radii are refused because the direction is a separate flag; the item codec joins
    // the two into one signed value.
    if (!std::isfinite(radiusM) || radiusM < 0.0 || rowKind(row) != RowKind::routePoint) {
        return *this;
    }
    return withRoutePoint(row, waypoints[row - 1].copyWith({.loiterRadiusM = radiusM}));
}

MissionPlan MissionPlan::updateLoiterDirection(int row, bool counterClockwise) const {
    if (rowKind(row) != RowKind::routePoint) {
        return *this;
    }
    return withRoutePoint(row, waypoints[row - 1].copyWith({.loiterCounterClockwise = counterClockwise}));
}

MissionPlan MissionPlan::updateDelay(int row, std::optional<double> delayS) const {
    if (delayS && !(std::isfinite(*delayS) && *delayS > 0.0)) {
        return *this;
    }
    if (rowKind(row) != RowKind::routePoint) {
        return *this;
    }
    // As with the yaw, clearDelay tells a removed delay from one that was not mentioned.
    return withRoutePoint(row, waypoints[row - 1].copyWith({.delayS = delayS, .clearDelay = !delayS}));
}

MissionPlan MissionPlan::updateCamera(int row, const CameraSettings& camera) const {
    // The settings are taken as a whole or not at all. Landing and return-home rows carry no
    // camera and are refused below.
    if (!camera.isValid()) {
        return *this;
    }
    MissionPlan plan = *this;
    switch (rowKind(row)) {
    case RowKind::takeoff:
        plan.takeoff->camera = camera;
        return plan;
    case RowKind::routePoint:
        plan.waypoints[row - 1].camera = camera;
        return plan;
    default:
        return *this;
    }
}

// Gives one entry for the take-off and one for each waypoint, so the entry's index is its row; a
// landing gets none. An entry is empty where the camera settings do not turn the gimbal.
std::vector<std::optional<double>> missionGimbalHeadings(const MissionPlan& plan) {
    std::vector<std::optional<double>> headings;
    if (!plan.takeoff) {
        return headings;
    }
    headings.reserve(plan.waypoints.size() + 1);
    auto headingOf = [](const MissionPoint& point, double vehicleHeading) -> std::optional<double> {
        if (!point.camera.setGimbal) {
            return std::nullopt;
        }
        // The gimbal yaw counts from the vehicle's nose. The sum is not wrapped: 30 on a vehicle
        // heading of 170 gives 200.
        return point.camera.gimbalYawDeg + vehicleHeading;
    };
    // No leg leads to the take-off, so its gimbal yaw is taken from north.
    headings.push_back(headingOf(*plan.takeoff, 0.0));
    const MissionPoint* previous = &*plan.takeoff;
    for (const MissionPoint& point : plan.waypoints) {
        // A set yaw wins; otherwise the vehicle is taken to face along the leg from the previous
        // point.
        const double heading = point.yawDeg ? *point.yawDeg : initialBearingDeg(previous->position, point.position);
        headings.push_back(headingOf(point, heading));
        // Moves on even when the point gave no heading, since the next bearing starts here.
        previous = &point;
    }
    return headings;
}

}  // namespace kestrix
