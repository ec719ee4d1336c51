#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "mission/geo_coordinate.h"
#include "mission/mission_item.h"

namespace kestrix {

// A reconnaissance patrol: take off where the vehicle is and circle the target P on a
// racetrack until the operator orders return or landing. Never part of a MissionPlan.
struct ReconMission {
    GeoCoordinate takeoff;
    GeoCoordinate target;
    std::vector<GeoCoordinate> racetrack;
    double takeoffAltitudeM = 0.0;
    double speedMps = 0.0;
    double reconAltitudeM = 0.0;
    double standoffM = 0.0;
    std::optional<int> startIndex;  // racetrack point to fly to first; none for a new recon

    bool operator==(const ReconMission&) const = default;

    // The same patrol continued from another racetrack point at another altitude; the loop
    // itself does not move.
    ReconMission atAltitude(std::optional<int> startIndex, double reconAltitudeM) const;
};

// The racetrack points from O (from) around P (target) with standoff R, arcs in 15 degree
// steps (26 points), or none when O and P are less than 1 m apart.
std::optional<std::vector<GeoCoordinate>> reconRacetrack(const GeoCoordinate& from, const GeoCoordinate& target,
                                                         double standoffM);

// The closed outline for drawing: arcs in 5 degree steps and the first point repeated at the
// end (75 points); empty when O and P are less than 1 m apart.
std::vector<GeoCoordinate> reconRacetrackOutline(const GeoCoordinate& from, const GeoCoordinate& target,
                                                 double standoffM);

// The standoff in metres when the trimmed text is a number within 10..1000, else none.
std::optional<double> parseReconStandoff(const QString& text);

// The items to upload: (ArduPilot home placeholder,) take-off, speed, the racetrack waypoints
// and a jump back to the first of them.
std::vector<MissionItem> reconMissionToItems(const ReconMission& mission, bool isArduPilot);

}  // namespace kestrix
