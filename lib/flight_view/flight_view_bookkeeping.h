#pragma once

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "flight_view/flight_track.h"
#include "mission/geo_coordinate.h"
#include "mission/mission_plan.h"
#include "mission/mission_vehicle_run.h"
#include "mission/recon_mission.h"
#include "flight_view/guided_flight_state.h"

namespace kestrix {

// What the main screen keeps per vehicle, keyed by MAVLink system id. The command, mission-run,
// guidance, reconnaissance and track behaviours of the flight view read and change it; the
// screen owns it for its whole life and never shares it.
struct FlightViewBookkeeping {
    std::map<int, MissionVehicleRun> missionRuns;
    // The acknowledgement timer of a vehicle's pending mission-run command.
    std::map<int, TimerHandle> missionRunTimers;
    std::map<int, std::vector<GeoCoordinate>> missionTracks;
    // Vehicles whose mission track is being recorded.
    std::set<int> missionTrackVehicles;
    // Flown-track recorder per vehicle.
    std::map<int, FlightTrack> flightTracks;
    // Published flown tracks.
    std::map<int, std::vector<GeoCoordinate>> historyTracks;
    // Guided flights, in the order they were added.
    GuideTable guides;
    // The take-off altitude last sent to a vehicle, in metres.
    std::map<int, double> takeoffAltitudes;
    std::map<int, ReconMission> recons;
    // The reconnaissance upload whose result is awaited.
    std::optional<std::pair<int, ReconMission>> reconUpload;
    // Vehicles whose mission a reconnaissance upload replaced and that took no plan since: the
    // plan on the screen is not theirs.
    std::set<int> reconReplacedPlan;

    // The plan has a route, or the vehicle (when given) has a reconnaissance mission.
    bool hasMissionRoute(std::optional<int> systemId, const MissionPlan& plan) const {
        return missionPlanHasRoute(plan) || (systemId && recons.contains(*systemId));
    }
    // The vehicle flies (or climbs for) a confirmed guided flight.
    bool guidingVehicle(int systemId) const {
        const VehicleGuide* guide = guides.find(systemId);
        return guide && guide->flying;
    }
    // A vehicle without a record has the initial one.
    const MissionVehicleRun& runOf(int systemId) const {
        auto it = missionRuns.find(systemId);
        return it == missionRuns.end() ? MissionVehicleRun::initial() : it->second;
    }
};

}  // namespace kestrix
