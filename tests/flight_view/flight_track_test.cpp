/*
 * Pins down how positions become the lines on the map. FlightTrack thins a vehicle's fixes by time
 * and distance, holds back a far jump until a second fix confirms it, and caps its length. The
 * recording functions run over each telemetry state, keep their results in FlightViewBookkeeping
 * and return whether anything changed. The last test covers the choice of tracks handed to the map
 * and their extension to the aircraft. Distances are built with vincentyDestination(), so the
 * metre limits are tested on real coordinates.
 */
#include <gtest/gtest.h>

#include "flight_view/flight_track.h"
#include "flight_view/flight_track_recording.h"
#include "mission/geodesy.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using testing_support::flyingVehicle;
using testing_support::stateWith;

// Time stamps are in microseconds.
constexpr std::int64_t kSecond = 1'000'000;
const GeoCoordinate kStart{24.7869, 120.9972};

// A bearing of 90 degrees points east, so every test moves along one line and the distances nearly
// add up.
GeoCoordinate east(const GeoCoordinate& from, double metres) {
    return vincentyDestination(from, metres, 90.0);
}

bool offer(FlightTrack& track, std::int64_t t, const GeoCoordinate& p) {
    return track.offer(t, p.latitude, p.longitude);
}

TEST(FlightTrack, KeepsAFixOnlyWhenBothTheTimeAndTheRoundedDistanceRulesAllow) {
    struct Case {
        std::int64_t afterUs;
        double metres;
        bool kept;
    };
    // The distance is rounded to whole metres before it is compared with 8: 7.6 becomes 8 and is
    // kept, 7.4 becomes 7 and is not. At 900'000 us, under a second, even 500 m does not help.
    const Case cases[] = {
        {kSecond, 7.0, false},      {kSecond, 8.0, true},    {kSecond, 7.6, true},  // rounds to 8
        {kSecond, 7.4, false},      {900'000, 500.0, false}, {2 * kSecond, 8.0, true},
        {-5 * kSecond, 20.0, true},  // an earlier time stamp passes the time rule
    };
    for (const Case& c : cases) {
        // A new track for each case, so that an earlier fix cannot affect the result. The first
        // fix is at 10 s, which leaves room for the case that goes 5 s back.
        FlightTrack track;
        ASSERT_TRUE(offer(track, 10 * kSecond, kStart));
        EXPECT_EQ(offer(track, 10 * kSecond + c.afterUs, east(kStart, c.metres)), c.kept)
            << c.afterUs << " us, " << c.metres << " m";
        EXPECT_EQ(track.points().size(), c.kept ? 2u : 1u);
    }
}

TEST(FlightTrack, RefusesCoordinatesOutsideTheGlobe) {
    FlightTrack track;
    // NaN and infinity are refused as well as values just past the limits of 90 and 180 degrees.
    // Nothing is stored, so the track can still start with a good fix.
    EXPECT_FALSE(track.offer(0, NAN, 120.0));
    EXPECT_FALSE(track.offer(0, 24.0, INFINITY));
    EXPECT_FALSE(track.offer(0, 90.5, 120.0));
    EXPECT_FALSE(track.offer(0, 24.0, -180.5));
    EXPECT_TRUE(track.points().empty());
}

TEST(FlightTrack, ASingleFarFixIsIgnoredAndForgottenByTheNextNormalFix) {
    FlightTrack track;
    offer(track, 0, kStart);
    // 5000 m within one second counts as a jump. It is refused but remembered as a possible new
    // start.
    EXPECT_FALSE(offer(track, kSecond, east(kStart, 5000)));
    const GeoCoordinate normal = east(kStart, 20);
    // The distance is measured from the last kept point, not from the jump, so 20 m is a normal
    // step.
    EXPECT_TRUE(offer(track, 2 * kSecond, normal));
    EXPECT_EQ(track.points(), (std::vector<GeoCoordinate>{kStart, normal}));
    // The glitch is forgotten: a fix near it later is a new jump, not a confirmation.
    EXPECT_FALSE(offer(track, 3 * kSecond, east(kStart, 5050)));
    EXPECT_EQ(track.points().size(), 2u);
}

TEST(FlightTrack, TwoNearbyFarFixesASecondApartRestartTheTrackWithExactlyThem) {
    FlightTrack track;
    offer(track, 0, kStart);
    offer(track, kSecond, east(kStart, 20));
    const GeoCoordinate jump = east(kStart, 5000);
    // Close enough to the jump point to confirm it, though both are far from the track.
    const GeoCoordinate confirm = east(jump, 50);
    EXPECT_FALSE(offer(track, 2 * kSecond, jump));
    // Too soon after the jump point: no restart yet.
    EXPECT_FALSE(offer(track, 2 * kSecond + 500'000, confirm));
    // The same fix is now a full second after the jump. The refused try at half a second did not
    // disturb the held point, and the two points kept before the jump are dropped.
    EXPECT_TRUE(offer(track, 3 * kSecond, confirm));
    EXPECT_EQ(track.points(), (std::vector<GeoCoordinate>{jump, confirm}));
}

TEST(FlightTrack, AFarFixTooFarFromTheJumpPointReplacesIt) {
    FlightTrack track;
    offer(track, 0, kStart);
    const GeoCoordinate first = east(kStart, 5000);
    // 300 m from the held point is too far to confirm it, so this fix becomes the held point
    // itself. The next one is 150 m away and confirms it, which leaves the first jump out of the
    // track.
    const GeoCoordinate second = east(first, 300);
    const GeoCoordinate third = east(second, 150);
    EXPECT_FALSE(offer(track, kSecond, first));
    EXPECT_FALSE(offer(track, 2 * kSecond, second));
    EXPECT_TRUE(offer(track, 3 * kSecond, third));
    EXPECT_EQ(track.points(), (std::vector<GeoCoordinate>{second, third}));
}

TEST(FlightTrack, The3601stKeptPointRemovesTheFirst) {
    FlightTrack track;
    GeoCoordinate p = kStart;
    std::vector<GeoCoordinate> offered;
    for (int i = 0; i < 3601; ++i) {
        // Steps of 1 s and 10 m pass both rules, so every fix is kept and only the cap can remove
        // one.
        ASSERT_TRUE(offer(track, i * kSecond, p));
        offered.push_back(p);
        p = east(p, 10);
    }
    ASSERT_EQ(track.points().size(), 3600u);
    // 3601 points against a cap of 3600: the oldest goes and the second becomes the front.
    EXPECT_EQ(track.points().front(), offered[1]);
    EXPECT_EQ(track.points().back(), offered.back());
}

TEST(MissionTrack, AppendsOnlyDistinctPointsAndKeepsTheNewest20000) {
    std::vector<GeoCoordinate> track;
    EXPECT_TRUE(appendDistinctPoint(track, kStart));
    EXPECT_FALSE(appendDistinctPoint(track, kStart));
    // Each step is about 0.1 m, so this track has no minimum distance; a point only has to differ.
    // With the start that makes 20001 points, one over the cap, and the start is the one removed.
    for (int i = 1; i <= 20000; ++i)
        appendDistinctPoint(track, GeoCoordinate{kStart.latitude + i * 1e-6, kStart.longitude});
    ASSERT_EQ(track.size(), 20000u);
    EXPECT_EQ(track.front().latitude, kStart.latitude + 1e-6);
}

TEST(FlightTrackRecording, PublishesTracksOfTwoPointsAndDropsVehiclesThatLeftTheTable) {
    FlightViewBookkeeping bookkeeping;
    DroneStatus one = flyingVehicle(1);
    DroneStatus two = flyingVehicle(2);
    one.timestamp = 0;
    two.timestamp = 0;
    // True although nothing is published yet: the stored tracks changed, and a track needs two
    // points before it can be drawn.
    EXPECT_TRUE(recordFlightTracks(bookkeeping, stateWith({{1, one}, {2, two}}, 1)));
    EXPECT_TRUE(bookkeeping.historyTracks.empty());  // one point each
    one.timestamp = kSecond;
    // 30 m and one second on, enough for both rules. Vehicle 2 keeps its time and place, so its
    // track stays at one point and is not published.
    const GeoCoordinate moved = east({one.position->latitude, one.position->longitude}, 30);
    one.position->latitude = moved.latitude;
    one.position->longitude = moved.longitude;
    EXPECT_TRUE(recordFlightTracks(bookkeeping, stateWith({{1, one}, {2, two}}, 1)));
    ASSERT_EQ(bookkeeping.historyTracks.size(), 1u);
    EXPECT_EQ(bookkeeping.historyTracks.at(1).size(), 2u);
    // Nothing new: no change.
    EXPECT_FALSE(recordFlightTracks(bookkeeping, stateWith({{1, one}, {2, two}}, 1)));
    // Vehicle 1 disappears: its track goes with the next state.
    EXPECT_TRUE(recordFlightTracks(bookkeeping, stateWith({{2, two}}, 2)));
    EXPECT_TRUE(bookkeeping.historyTracks.empty());
    // The stored track goes too, so a vehicle returning under this id starts afresh instead of
    // being joined to its old line.
    EXPECT_FALSE(bookkeeping.flightTracks.contains(1));
}

TEST(FlightTrackRecording, MissionTrackGrowsFromTheRunsStartUntilTheVehicleIsDisarmed) {
    FlightViewBookkeeping bookkeeping;
    DroneStatus vehicle = flyingVehicle(3);
    EXPECT_FALSE(recordMissionTracks(bookkeeping, stateWith({{3, vehicle}}, 3)));  // no run yet
    MissionVehicleRun run;
    // A paused run is enough to start recording.
    run.phase = MissionRunPhase::pause;
    bookkeeping.missionRuns[3] = run;
    EXPECT_TRUE(recordMissionTracks(bookkeeping, stateWith({{3, vehicle}}, 3)));
    EXPECT_FALSE(recordMissionTracks(bookkeeping, stateWith({{3, vehicle}}, 3)));  // same point
    // The run ends but recording goes on until the vehicle is disarmed with a known mode.
    bookkeeping.missionRuns[3] = MissionVehicleRun{};
    vehicle.position->latitude += 1e-4;
    vehicle.armed = false;
    // Disarmed, but with no known mode, so this does not yet count as the end.
    vehicle.flightMode = kNoFlightMode;
    EXPECT_TRUE(recordMissionTracks(bookkeeping, stateWith({{3, vehicle}}, 3)));
    EXPECT_TRUE(bookkeeping.missionTrackVehicles.contains(3));
    vehicle.position->latitude += 1e-4;
    vehicle.flightMode = QStringLiteral("LAND");
    // The last position is added before the vehicle is taken off the list. The track then holds
    // three points: the start and the two moves.
    EXPECT_TRUE(recordMissionTracks(bookkeeping, stateWith({{3, vehicle}}, 3)));
    EXPECT_FALSE(bookkeeping.missionTrackVehicles.contains(3));
    EXPECT_EQ(bookkeeping.missionTracks.at(3).size(), 3u);
}

TEST(FlightTrackRecording, TracksHandedToTheMap) {
    const GeoCoordinate a = kStart;
    const GeoCoordinate b = east(a, 100);
    const TrackMap tracks{{1, {a, b}}, {2, {a, b}}};
    // The selected vehicle's flown track steps aside only while its mission track can be drawn.
    EXPECT_EQ(historyTracksBesideMission(tracks, {a}, 1), tracks);
    EXPECT_EQ(historyTracksBesideMission(tracks, {a, b}, std::nullopt), tracks);
    // Only the selected vehicle's track is left out; vehicle 2 keeps its own.
    EXPECT_EQ(historyTracksBesideMission(tracks, {a, b}, 1), (TrackMap{{2, {a, b}}}));

    DroneStatus near = flyingVehicle(1);
    const GeoCoordinate nearPoint = east(b, 999.4);  // rounds to 999 m
    near.position = GeoPosition{nearPoint.latitude, nearPoint.longitude, 10};
    DroneStatus far = flyingVehicle(2);
    // Rounds to 1001 m, just past the reach of the joining line.
    const GeoCoordinate farPoint = east(b, 1000.6);
    far.position = GeoPosition{farPoint.latitude, farPoint.longitude, 10};
    const TrackMap joined =
        historyTracksToAircraft(tracks, SharedMap<int, DroneStatus>({{1, near}, {2, far}}));
    // The aircraft's position is added to the near track so that the line meets the aircraft. The
    // far one stays as recorded, which avoids a long line across a gap.
    EXPECT_EQ(joined.at(1), (std::vector<GeoCoordinate>{a, b, nearPoint}));
    EXPECT_EQ(joined.at(2), (std::vector<GeoCoordinate>{a, b}));
}

}  // namespace
}  // namespace kestrix
