/*
 * Computes a closed patrol loop beside a target and turns a patrol into numbered mission items.
 * One geometry routine serves both the flown track and the drawn outline, differing only in the
 * arc step, so the two share one shape. The item builder takes the loop stored in the mission
 * rather than recomputing it, so a patrol resumed through atAltitude keeps its ground track.
 */
#include "mission/recon_mission.h"

#include <cmath>
#include <limits>

#include "mission/geodesy.h"

namespace kestrix {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinTargetDistanceM = 1.0;
constexpr double kCentreBeyondStandoffM = 50.0;  // the arc radius: the near leg passes R from P
constexpr double kArcRadiusM = 50.0;
constexpr double kHalfArcSpacingM = 100.0;
constexpr double kMinStandoffM = 10.0;
constexpr double kMaxStandoffM = 1000.0;
constexpr double kPx4JumpRepeat = 10000.0;
constexpr double kArduPilotJumpRepeat = -1.0;  // forever

// Lays two half circles, joined by straight legs, across the line between the two points. The
// middle of the loop sits standoffM + 50 m from the target on the side of `from`. With a standoff
// of 100 it is 150 m away, so the near leg passes at 100 m and the far leg at 200 m.
std::optional<std::vector<GeoCoordinate>> racetrack(const GeoCoordinate& from, const GeoCoordinate& target,
                                                    double standoffM, double stepDeg) {
    if (vincentyDistanceM(from, target) < kMinTargetDistanceM) {
        return std::nullopt;
    }
    const double beta = initialBearingDeg(from, target);
    const GeoCoordinate centre = vincentyDestination(target, standoffM + kCentreBeyondStandoffM, beta + 180.0);
    const GeoCoordinate left = vincentyDestination(centre, kHalfArcSpacingM, beta - 90.0);
    const GeoCoordinate right = vincentyDestination(centre, kHalfArcSpacingM, beta + 90.0);
    // Steps of 15 degrees give n = 12 and 13 points per arc, steps of 5 give n = 36 and 37 points,
    // as both ends are included. The extra reserved slot is for the closing point of the outline.
    const int n = static_cast<int>(std::lround(180.0 / stepDeg));
    std::vector<GeoCoordinate> points;
    points.reserve(2 * (n + 1) + 1);
    // With the target due north (beta 0) this arc runs from bearing 180 through 270 to 360 around
    // the western centre, and the next from 0 through 90 to 180 around the eastern one, which
    // makes the loop clockwise.
    for (int i = 0; i <= n; ++i) {
        points.push_back(vincentyDestination(left, kArcRadiusM, beta + 180.0 + i * stepDeg));
    }
    for (int i = 0; i <= n; ++i) {
        points.push_back(vincentyDestination(right, kArcRadiusM, beta + i * stepDeg));
    }
    return points;
}

}  // namespace

ReconMission ReconMission::atAltitude(std::optional<int> newStartIndex, double newReconAltitudeM) const {
    ReconMission copy = *this;
    copy.startIndex = newStartIndex;
    copy.reconAltitudeM = newReconAltitudeM;
    return copy;
}

std::optional<std::vector<GeoCoordinate>> reconRacetrack(const GeoCoordinate& from, const GeoCoordinate& target,
                                                         double standoffM) {
    return racetrack(from, target, standoffM, 15.0);
}

std::vector<GeoCoordinate> reconRacetrackOutline(const GeoCoordinate& from, const GeoCoordinate& target,
                                                 double standoffM) {
    auto points = racetrack(from, target, standoffM, 5.0);
    if (!points) {
        return {};
    }
    points->push_back(points->front());
    return std::move(*points);
}

std::optional<double> parseReconStandoff(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < kMinStandoffM || value > kMaxStandoffM) {
        return std::nullopt;
    }
    return value;
}

std::vector<MissionItem> reconMissionToItems(const ReconMission& mission, bool isArduPilot) {
    const std::uint8_t nonNavigationFrame = isArduPilot ? mav::kFrameGlobalRelativeAltInt : mav::kFrameMission;
    std::vector<MissionItem> items;
    auto add = [&](std::uint16_t command, std::uint8_t frame, double p1, double p2, double p3, double p4,
                   const GeoCoordinate& position, double z) {
        MissionItem item = MissionItem::make(command, frame, p1, p2, p3, p4, position, z);
        // Taken before the push, so seq equals the item's index; the jump target and the current
        // marker rely on that.
        item.seq = static_cast<std::uint32_t>(items.size());
        items.push_back(item);
    };
    const std::uint8_t global = mav::kFrameGlobalRelativeAltInt;
    if (isArduPilot) {
        add(mav::kCmdNavWaypoint, global, 0.0, 0.0, 0.0, kNaN, mission.takeoff, mission.takeoffAltitudeM);
    }
    add(mav::kCmdNavTakeoff, global, 0.0, 0.0, 0.0, kNaN, mission.takeoff, mission.takeoffAltitudeM);
    add(mav::kCmdDoChangeSpeed, nonNavigationFrame, 1.0, mission.speedMps, -1.0, 0.0, {}, 0.0);
    // 3 for ArduPilot, whose list starts with an additional waypoint, and 2 otherwise.
    const auto firstTrackSeq = static_cast<std::uint32_t>(items.size());
    for (const GeoCoordinate& point : mission.racetrack) {
        add(mav::kCmdNavWaypoint, global, 0.0, 0.0, 0.0, kNaN, point, mission.reconAltitudeM);
    }
    add(mav::kCmdDoJump, nonNavigationFrame, static_cast<double>(firstTrackSeq),
        isArduPilot ? kArduPilotJumpRepeat : kPx4JumpRepeat, 0.0, 0.0, {}, 0.0);

    // An index off the track marks no item rather than the take-off or the jump.
    std::optional<std::uint32_t> currentSeq = 0;
    if (mission.startIndex) {
        const int k = *mission.startIndex;
        // With firstTrackSeq 3, index 4 selects seq 11 - 4 = 7; on a track of 26 points, index 26
        // or -1 selects none.
        currentSeq = k >= 0 && k < static_cast<int>(mission.racetrack.size())
                         ? std::optional<std::uint32_t>(firstTrackSeq + static_cast<std::uint32_t>(k))
                         : std::nullopt;
    }
    for (MissionItem& item : items) {
        item.current = currentSeq && item.seq == *currentSeq;
    }
    return items;
}

}  // namespace kestrix
