/*
 * Checks the racetrack laid out beside a target and the mission items built from it. Expected
 * positions come from GeographicLib's WGS84 solution, so the tested layout is not measured against
 * itself. The geometry tests look at the corner points, the arc radius, the closed outline and the
 * refusal of a target too close to the start. The item tests turn one sample mission into a list
 * for both values of the arduPilot flag, where the same content sits one place apart.
 */
#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>

#include "mission/geodesy.h"
#include "mission/recon_mission.h"
#include "printers.h"

using namespace kestrix;

namespace {

const GeoCoordinate kO{24.0, 121.0};

// The bearing is in degrees clockwise from north, so 0 is north, 90 east and 270 west.
GeoCoordinate offset(const GeoCoordinate& from, double distanceM, double bearingDeg) {
    double lat = 0.0;
    double lon = 0.0;
    GeographicLib::Geodesic::WGS84().Direct(from.latitude, from.longitude, bearingDeg, distanceM, lat, lon);
    return {lat, lon};
}

double gapM(const GeoCoordinate& a, const GeoCoordinate& b) {
    double s = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude, s);
    return s;
}

// The sample mission has its target 1000 m due north of take-off. The two altitudes differ, 30 and
// 50, so that swapping them in the conversion would show.
ReconMission recon(std::optional<int> startIndex = std::nullopt) {
    const GeoCoordinate p = offset(kO, 1000.0, 0.0);
    ReconMission m;
    m.takeoff = kO;
    m.target = p;
    m.racetrack = reconRacetrack(kO, p, 100.0).value();
    m.takeoffAltitudeM = 30.0;
    m.speedMps = 10.0;
    m.reconAltitudeM = 50.0;
    m.standoffM = 100.0;
    m.startIndex = startIndex;
    return m;
}

}  // namespace

TEST(ReconRacetrack, LoopsAroundTheTargetAtTheStandoff) {
    const GeoCoordinate p = offset(kO, 1000.0, 0.0);
    const auto track = reconRacetrack(kO, p, 100.0);
    ASSERT_TRUE(track);
    // Two arcs of 13 points each: indexes 0 to 12 on the left and 13 to 25 on the right. The
    // straight legs are the gaps between the arcs and add no points.
    ASSERT_EQ(track->size(), 26u);
    // The centre lies back towards the start by standoff plus arc radius, 100 + 50 = 150 m. The
    // near leg runs 50 m north of it and so passes 100 m from the target.
    const GeoCoordinate c = offset(p, 150.0, 180.0);
    const GeoCoordinate left = offset(c, 100.0, 270.0);
    const GeoCoordinate right = offset(c, 100.0, 90.0);
    // The four corners fix the direction of flight: south to north around the western arc, east
    // along the near leg, then north to south around the eastern arc, which is clockwise seen from
    // above.
    EXPECT_LT(gapM((*track)[0], offset(left, 50.0, 180.0)), 0.01);
    EXPECT_LT(gapM((*track)[12], offset(left, 50.0, 0.0)), 0.01);
    EXPECT_LT(gapM((*track)[13], offset(right, 50.0, 0.0)), 0.01);
    EXPECT_LT(gapM((*track)[25], offset(right, 50.0, 180.0)), 0.01);
    // The arcs keep 50 m from their centres; the near leg passes R from P.
    for (int i = 0; i < 13; ++i) {
        EXPECT_NEAR(vincentyDistanceM((*track)[i], left), 50.0, 1e-4);
        EXPECT_NEAR(vincentyDistanceM((*track)[13 + i], right), 50.0, 1e-4);
    }
    EXPECT_NEAR(vincentyDistanceM(p, offset(c, 50.0, 0.0)), 100.0, 0.01);
}

TEST(ReconRacetrack, OutlineIsClosedAndFiner) {
    const GeoCoordinate p = offset(kO, 400.0, 135.0);
    const auto outline = reconRacetrackOutline(kO, p, 250.0);
    ASSERT_EQ(outline.size(), 75u);
    // The outline repeats its first point to close the drawn line. The flown track does not; there
    // the jump item leads back to the start.
    EXPECT_EQ(outline.front(), outline.back());
    EXPECT_EQ(outline.front(), reconRacetrack(kO, p, 250.0)->front());
}

TEST(ReconRacetrack, NoneWhenTargetIsUnderTheVehicle) {
    // The loop is oriented along the line from start to target, which has no useful direction when
    // the two nearly coincide. At 0.5 m there is no track and at 1.5 m there is one.
    const GeoCoordinate p = offset(kO, 0.5, 30.0);
    EXPECT_FALSE(reconRacetrack(kO, p, 100.0));
    EXPECT_TRUE(reconRacetrackOutline(kO, p, 100.0).empty());
    EXPECT_TRUE(reconRacetrack(kO, offset(kO, 1.5, 30.0), 100.0));
}

TEST(ReconRacetrack, StandoffTextWithin10To1000) {
    // Surrounding blanks are ignored, and both ends of the range, 10 and 1000, are allowed.
    EXPECT_EQ(parseReconStandoff("  10 "), 10.0);
    EXPECT_EQ(parseReconStandoff("1000"), 1000.0);
    EXPECT_EQ(parseReconStandoff("250.5"), 250.5);
    // "inf" and "nan" are text that QString can convert to a double, so a successful conversion is
    // not enough. NaN compares false with both limits, so a check for "below 10 or above 1000"
    // would let it through.
    for (const char* bad : {"9.9", "1000.5", "abc", "", "1.2.3", "inf", "nan"}) {
        EXPECT_FALSE(parseReconStandoff(QString::fromLatin1(bad))) << bad;
    }
}

TEST(ReconMissionItems, TakeoffSpeedTrackAndJump) {
    for (bool arduPilot : {true, false}) {
        const auto items = reconMissionToItems(recon(), arduPilot);
        // j is the index of the first track point. ArduPilot keeps item 0 for home, which moves
        // take-off, speed and track up by one. The totals are 3 + 26 + 1 = 30 and 2 + 26 + 1 = 29.
        const std::size_t j = arduPilot ? 3 : 2;
        ASSERT_EQ(items.size(), arduPilot ? 30u : 29u);
        if (arduPilot) {
            EXPECT_EQ(items[0].command, 16);
            EXPECT_EQ(items[0].z, 30.0);
        }
        EXPECT_EQ(items[j - 2].command, 22);
        EXPECT_EQ(items[j - 2].x, kO.latitude);
        EXPECT_EQ(items[j - 2].z, 30.0);
        EXPECT_EQ(items[j - 1].command, 178);
        EXPECT_EQ(items[j - 1].param2, 10.0);
        EXPECT_EQ(items[j - 1].frame, arduPilot ? 6 : 2);
        for (std::size_t k = 0; k < 26; ++k) {
            EXPECT_EQ(items[j + k].command, 16);
            EXPECT_EQ(items[j + k].x, recon().racetrack[k].latitude);
            EXPECT_EQ(items[j + k].z, 50.0);
            EXPECT_EQ(items[j + k].frame, 6);
        }
        const MissionItem& jump = items.back();
        EXPECT_EQ(jump.command, 177);
        // The jump goes back to the first track point, item 3 or 2, so that take-off and the speed
        // change are not repeated on each lap.
        EXPECT_EQ(jump.param1, static_cast<double>(j));
        EXPECT_EQ(jump.param2, arduPilot ? -1.0 : 10000.0);
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].seq, i);
            EXPECT_EQ(items[i].current, i == 0);
            EXPECT_TRUE(items[i].autocontinue);
        }
    }
}

TEST(ReconMissionItems, StartIndexMarksThatTrackPointCurrent) {
    for (bool arduPilot : {true, false}) {
        const auto items = reconMissionToItems(recon(5), arduPilot);
        // The track index is shifted by the items before the track: 5 + 3 = 8 with ArduPilot, 5 +
        // 2 = 7 without.
        const std::uint32_t expected = arduPilot ? 8 : 7;
        for (const MissionItem& item : items) {
            EXPECT_EQ(item.current, item.seq == expected) << item.seq;
        }
        // An index off the track marks nothing rather than the take-off or the jump.
        for (int off : {-1, 26}) {
            // Both values are one step off the track. Added to the shift unchecked, they would
            // mark the neighbouring items, for ArduPilot -1 + 3 = 2 and 26 + 3 = 29. Item 0 is not
            // used as a fallback either.
            for (const MissionItem& item : reconMissionToItems(recon(off), arduPilot)) {
                EXPECT_FALSE(item.current);
            }
        }
    }
}

TEST(ReconMissionItems, AtAltitudeKeepsTheLoop) {
    const ReconMission moved = recon().atAltitude(7, 80.0);
    EXPECT_EQ(moved.racetrack, recon().racetrack);
    EXPECT_EQ(moved.startIndex, 7);
    EXPECT_EQ(moved.reconAltitudeM, 80.0);
    // Comparing whole missions shows that nothing else moved: take-off altitude, speed and
    // standoff are still those of the sample.
    ReconMission expected = recon();
    expected.startIndex = 7;
    expected.reconAltitudeM = 80.0;
    EXPECT_EQ(moved, expected);
}
