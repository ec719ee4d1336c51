#pragma once

#include <optional>

#include "mission/camera_settings.h"
#include "mission/geo_coordinate.h"

namespace kestrix {

enum class MissionPointKind {
    waypoint,  // fly to the point, optionally hold there
    loiter,    // circle the point for the hold time
};

struct MissionPointChanges;

// The take-off point or one route point.
struct MissionPoint {
    GeoCoordinate position{};
    double altitudeM = 0.0;  // above home
    bool useSpeed = false;
    double speedMps = 5.0;
    double holdS = 0.0;  // hold time at a waypoint, loiter time at a loiter point
    std::optional<double> yawDeg{};
    CameraSettings camera = kDefaultCameraSettings;
    MissionPointKind kind = MissionPointKind::waypoint;
    double loiterRadiusM = 0.0;
    bool loiterCounterClockwise = false;
    std::optional<double> delayS{};  // extra wait after the point

    bool operator==(const MissionPoint&) const = default;

    // A new point at the position with that altitude; every other field as for a new point.
    static MissionPoint at(GeoCoordinate position, double altitudeM) {
        MissionPoint p;
        p.position = position;
        p.altitudeM = altitudeM;
        return p;
    }

    MissionPoint copyWith(const MissionPointChanges& changes) const;
};

// Arguments of MissionPoint::copyWith; a field not given keeps the current value, a set clear
// flag empties yawDeg (delayS) and wins over a value given for it.
struct MissionPointChanges {
    std::optional<GeoCoordinate> position{};
    std::optional<double> altitudeM{};
    std::optional<bool> useSpeed{};
    std::optional<double> speedMps{};
    std::optional<double> holdS{};
    std::optional<double> yawDeg{};
    std::optional<CameraSettings> camera{};
    std::optional<MissionPointKind> kind{};
    std::optional<double> loiterRadiusM{};
    std::optional<bool> loiterCounterClockwise{};
    std::optional<double> delayS{};
    bool clearYaw = false;
    bool clearDelay = false;
};

struct LandingPointChanges;

// The landing at the end of the route. frame, param1, param2 and yawDeg are never edited: they
// hold what a landing read from a vehicle or a plan file carried so it goes back out unchanged.
struct LandingPoint {
    GeoCoordinate position{};
    double altitudeM = 0.0;
    int frame = 6;  // MAV_FRAME_GLOBAL_RELATIVE_ALT_INT
    double param1 = 0.0;  // abort altitude
    double param2 = 0.0;  // precision-land mode
    std::optional<double> yawDeg{};
    bool useSpeed = false;
    double speedMps = 5.0;

    bool operator==(const LandingPoint&) const = default;

    LandingPoint copyWith(const LandingPointChanges& changes) const;
};

struct LandingPointChanges {
    std::optional<GeoCoordinate> position{};
    std::optional<double> altitudeM{};
    std::optional<bool> useSpeed{};
    std::optional<double> speedMps{};
};

}  // namespace kestrix
