/*
 * Checks the ellipsoidal distance and destination functions against GeographicLib's WGS84 solver,
 * to within a millimetre, and the initial bearing against spherical values. A shared table of
 * coordinate pairs drives the distance test, while the destination test crosses its own starts,
 * bearings and distances. The last two tests fix the result where the distance iteration finds no
 * solution and the sign that bearings carry.
 */
#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>

#include "mission/geodesy.h"
#include "printers.h"

using namespace kestrix;

namespace {

struct Pair {
    GeoCoordinate a;
    GeoCoordinate b;
};

const Pair kPairs[] = {
    {{24.0, 121.0}, {24.2, 121.4}},          // across a few tens of km
    {{24.0, 121.0}, {24.00001, 121.00001}},  // about a metre
    {{0.0, 0.0}, {0.0, 1.0}},                // along the equator
    {{-33.9, 151.2}, {51.5, -0.12}},         // half way round the world
    {{60.0, -179.99}, {60.0, 179.99}},       // across the antimeridian
    {{89.9, 10.0}, {89.9, -170.0}},          // across the pole
    {{-45.0, 30.0}, {-45.0, 30.0}},          // the same point
};

}  // namespace

TEST(Geodesy, VincentyDistanceAgreesWithGeographicLib) {
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    for (const Pair& p : kPairs) {
        double expected = 0.0;
        wgs84.Inverse(p.a.latitude, p.a.longitude, p.b.latitude, p.b.longitude, expected);
        EXPECT_NEAR(vincentyDistanceM(p.a, p.b), expected, 1e-3) << p.a.latitude << ',' << p.a.longitude;
    }
}

TEST(Geodesy, VincentyDestinationAgreesWithGeographicLib) {
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    const GeoCoordinate starts[] = {{24.0, 121.0}, {0.0, 0.0}, {-60.0, 179.9}, {45.0, -93.0}};
    // -90 and 450 mean the same directions as 270 and 90, so bearings outside 0 to 360 must work
    // too.
    const double bearings[] = {0.0, 45.0, 90.0, 180.0, 270.0, -90.0, 450.0};
    const double distances[] = {0.5, 50.0, 150.0, 10000.0, 2.0e6};
    for (const GeoCoordinate& start : starts) {
        for (double bearing : bearings) {
            for (double distance : distances) {
                double lat = 0.0;
                double lon = 0.0;
                wgs84.Direct(start.latitude, start.longitude, bearing, distance, lat, lon);
                const GeoCoordinate got = vincentyDestination(start, distance, bearing);
                double gap = 0.0;
                // The gap is measured along the ground because longitudes near the antimeridian
                // can differ by almost 360 for neighbouring points.
                wgs84.Inverse(got.latitude, got.longitude, lat, lon, gap);
                EXPECT_LT(gap, 1e-3) << "from " << start.latitude << ',' << start.longitude << " bearing "
                                     << bearing << " distance " << distance;
                // From 179.9 at 60 south, 10 km due east passes 180 (0.1 degree is about 5.6 km
                // there), so the longitude has to be wrapped.
                EXPECT_GE(got.longitude, -180.0);
                EXPECT_LE(got.longitude, 180.0);
            }
        }
    }
}

TEST(Geodesy, VincentyDistanceHasNoValueWhereItCannotConverge) {
    // These points are nearly antipodal; the caller gets NaN, which it must test for with isnan.
    EXPECT_TRUE(std::isnan(vincentyDistanceM({0.0, 0.0}, {0.5, 179.7})));
}

TEST(Geodesy, InitialBearingIsTheSphericalOne) {
    EXPECT_NEAR(initialBearingDeg({24.0, 121.0}, {25.0, 121.0}), 0.0, 1e-12);
    EXPECT_NEAR(initialBearingDeg({0.0, 0.0}, {0.0, 1.0}), 90.0, 1e-12);
    EXPECT_NEAR(initialBearingDeg({24.0, 121.0}, {23.0, 121.0}), 180.0, 1e-12);
    // West is -90 and not 270: bearings are signed.
    EXPECT_NEAR(initialBearingDeg({0.0, 0.0}, {0.0, -1.0}), -90.0, 1e-12);
    // The great-circle bearing, not the ellipsoidal one: London to New York.
    EXPECT_NEAR(initialBearingDeg({51.5074, -0.1278}, {40.7128, -74.0060}), 288.33 - 360.0, 0.01);
}
