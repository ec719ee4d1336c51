/*
 * Updates the flown tracks and mission tracks from a telemetry state and prepares flown tracks for
 * drawing. The two record functions change the bookkeeping they are given and report whether
 * tracks changed; the two history functions leave the bookkeeping alone and return an adjusted
 * map.
 */
#include "flight_view/flight_track_recording.h"

#include "flight_view/flight_track.h"

namespace kestrix {

namespace {

constexpr double kJoinLimitM = 1000.0;

}  // namespace

bool recordFlightTracks(FlightViewBookkeeping& bookkeeping, const TelemetryState& state) {
    bool changed = false;
    for (auto it = bookkeeping.flightTracks.begin(); it != bookkeeping.flightTracks.end();) {
        if (state.vehicles.contains(it->first)) {
            ++it;
        } else {
            // Erasing invalidates the current iterator, so the loop goes on from the one erase()
            // returns.
            it = bookkeeping.flightTracks.erase(it);
            changed = true;
        }
    }
    for (const auto& [systemId, status] : state.vehicles) {
        if (!status.position) continue;
        // Creates a recorder with default settings at the vehicle's first position.
        FlightTrack& track = bookkeeping.flightTracks[systemId];
        if (track.offer(status.timestamp, status.position->latitude, status.position->longitude))
            changed = true;
    }
    if (!changed) return false;
    TrackMap published;
    for (const auto& [systemId, track] : bookkeeping.flightTracks) {
        if (track.points().size() >= 2) published.emplace(systemId, track.points());
    }
    // Replaced as a whole, so vehicles whose recorder was dropped above disappear here too.
    bookkeeping.historyTracks = std::move(published);
    return true;
}

bool recordMissionTracks(FlightViewBookkeeping& bookkeeping, const TelemetryState& state) {
    for (const auto& [systemId, run] : bookkeeping.missionRuns) {
        if (run.phase != MissionRunPhase::start) bookkeeping.missionTrackVehicles.insert(systemId);
    }
    bool changed = false;
    // A copy, because the loop erases from the original set.
    const std::set<int> recording = bookkeeping.missionTrackVehicles;
    for (int systemId : recording) {
        const DroneStatus* status = state.vehicles.find(systemId);
        // A vehicle missing for a moment keeps its place in the set.
        if (!status) continue;
        if (status->position) {
            const GeoCoordinate point{status->position->latitude, status->position->longitude};
            if (appendDistinctPoint(bookkeeping.missionTracks[systemId], point)) changed = true;
        }
        // Checked after the point was added, so the position reported together with the disarming
        // still enters the track.
        if (status->flightMode != kNoFlightMode && !status->armed)
            bookkeeping.missionTrackVehicles.erase(systemId);
    }
    return changed;
}

TrackMap historyTracksBesideMission(const TrackMap& tracks, const std::vector<GeoCoordinate>& missionTrack,
                                    std::optional<int> selectedSystemId) {
    if (!selectedSystemId || missionTrack.size() <= 1 || !tracks.contains(*selectedSystemId)) return tracks;
    TrackMap beside = tracks;
    // Removed from the copy only; the vehicle's recorded track stays and shows again once the
    // condition above no longer holds.
    beside.erase(*selectedSystemId);
    return beside;
}

TrackMap historyTracksToAircraft(TrackMap tracks, const SharedMap<int, DroneStatus>& vehicles) {
    for (auto& [systemId, points] : tracks) {
        const DroneStatus* status = vehicles.find(systemId);
        if (!status || !status->position || points.empty()) continue;
        const GeoCoordinate aircraft{status->position->latitude, status->position->longitude};
        // The distance is in whole metres: 1000.4 m rounds to 1000 and is joined, 1000.6 m is not.
        // A NaN distance fails the comparison, so the track stays as it was.
        if (points.back() != aircraft && roundedDistanceM(points.back(), aircraft) <= kJoinLimitM) {
            points.push_back(aircraft);
        }
    }
    return tracks;
}

}  // namespace kestrix
