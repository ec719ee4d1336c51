#pragma once

#include "flight_view/flight_view_bookkeeping.h"
#include "flight_view/map_overlays.h"
#include "telemetry/telemetry_state.h"

namespace kestrix {

// Offers every positioned vehicle's fix to its recorder and drops the recorders of vehicles
// that left the table; republishes `historyTracks` (tracks of 2 points or more) and returns
// true when anything changed.
bool recordFlightTracks(FlightViewBookkeeping& bookkeeping, const TelemetryState& state);

// Grows the mission track of every vehicle whose run has left the start phase, until it is
// disarmed with a known flight mode; true when a track grew. Run right after the run records
// were updated.
bool recordMissionTracks(FlightViewBookkeeping& bookkeeping, const TelemetryState& state);

// The tracks without the selected vehicle's while its mission track (2 points or more) is
// drawn instead.
TrackMap historyTracksBesideMission(const TrackMap& tracks, const std::vector<GeoCoordinate>& missionTrack,
                                    std::optional<int> selectedSystemId);

// Each track joined to its vehicle's current position, unless that would draw across a jump
// (more than 1000 m).
TrackMap historyTracksToAircraft(TrackMap tracks, const SharedMap<int, DroneStatus>& vehicles);

}  // namespace kestrix
