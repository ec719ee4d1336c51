/*
 * Checks how a camera of centre, zoom and rotation maps geographic coordinates to view pixels.
 * Each test builds a MapViewport from a MapCamera and a view size, then compares toScreen and
 * toCoordinate with each other or with pixel positions derived from a world that is 256 × 2^zoom
 * pixels wide. The last test works the other way round: it asks for a camera that puts a point at
 * a given pixel and feeds that camera to a new viewport.
 */
#include "maps/map_viewport.h"
#include "maps/web_mercator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrix {
namespace {

constexpr GeoCoordinate kTaipei{25.03398, 121.56446};

TEST(MapViewportTest, CoordinateAndScreenRoundTripAtSeveralZoomsAndRotations) {
    // From zoom 3 the world is wider and taller than the view, so every screen point is on it.
    const double zooms[] = {3.0, 10.25, 16.0, 19.7, 21.0};
    const double rotations[] = {0.0, 30.0, 90.0, 181.5, 315.0};
    for (double zoom : zooms) {
        for (double rotation : rotations) {
            const MapViewport viewport(MapCamera{kTaipei, zoom, rotation}, QSizeF(1280, 800));
            // Points across the view, including its corners, at this zoom's scale.
            const QPointF screens[] = {{0, 0}, {1280, 0}, {0, 800}, {1280, 800}, {640, 400}, {13.5, 777.25}};
            for (const QPointF& screen : screens) {
                const GeoCoordinate coordinate = viewport.toCoordinate(screen);
                const QPointF back = viewport.toScreen(coordinate);
                EXPECT_NEAR(back.x(), screen.x(), 1e-6) << "zoom " << zoom << " rotation " << rotation;
                EXPECT_NEAR(back.y(), screen.y(), 1e-6) << "zoom " << zoom << " rotation " << rotation;
            }
            // Dividing by 2^zoom keeps the offset about the same in pixels at each zoom: 0.7 /
            // 2^zoom degrees of longitude is 256 × 0.7 / 360, or about half a pixel. The second
            // round trip starts from a coordinate, so it also catches errors smaller than a pixel.
            const GeoCoordinate nearby{kTaipei.latitude + 0.3 / std::exp2(zoom),
                                       kTaipei.longitude - 0.7 / std::exp2(zoom)};
            const GeoCoordinate again = viewport.toCoordinate(viewport.toScreen(nearby));
            EXPECT_NEAR(again.latitude, nearby.latitude, 1e-10);
            EXPECT_NEAR(again.longitude, nearby.longitude, 1e-10);
        }
    }
}

TEST(MapViewportTest, CentreLiesInTheMiddleAndZoomDoublesDistances) {
    const QSizeF size(400, 300);
    const MapViewport at15(MapCamera{kTaipei, 15.0, 0.0}, size);
    const MapViewport at16(MapCamera{kTaipei, 16.0, 0.0}, size);
    EXPECT_NEAR(at15.toScreen(kTaipei).x(), 200.0, 1e-9);
    EXPECT_NEAR(at15.toScreen(kTaipei).y(), 150.0, 1e-9);

    const GeoCoordinate east{kTaipei.latitude, kTaipei.longitude + 0.001};
    const double d15 = at15.toScreen(east).x() - 200.0;
    EXPECT_NEAR(at16.toScreen(east).x() - 200.0, 2.0 * d15, 1e-9);
    // 0.001° of longitude at zoom 15: 256 × 2^15 × 0.001 / 360 pixels.
    EXPECT_NEAR(d15, 256.0 * 32768.0 * 0.001 / 360.0, 1e-7);
}

TEST(MapViewportTest, WorldCornersAtZoomZero) {
    // At zoom 0 the world is 256 pixels wide, the same as this view, so the world's corners must
    // fall on the view's corners.
    const MapViewport viewport(MapCamera{{0.0, 0.0}, 0.0, 0.0}, QSizeF(256, 256));
    const QPointF northWest = viewport.toScreen({web_mercator::kMaxLatitude, -180.0});
    EXPECT_NEAR(northWest.x(), 0.0, 1e-9);
    EXPECT_NEAR(northWest.y(), 0.0, 1e-9);
    const QPointF southEast = viewport.toScreen({-web_mercator::kMaxLatitude, 180.0});
    EXPECT_NEAR(southEast.x(), 256.0, 1e-9);
    EXPECT_NEAR(southEast.y(), 256.0, 1e-9);
}

TEST(MapViewportTest, PositiveRotationTurnsTheMapClockwise) {
    const MapViewport viewport(MapCamera{kTaipei, 16.0, 90.0}, QSizeF(400, 400));
    const QPointF north = viewport.toScreen({kTaipei.latitude + 0.001, kTaipei.longitude});
    // At zoom 16, 0.001° of longitude is about 46.6 pixels, and the same step in latitude is a
    // little longer this far from the equator. A bound of 40 therefore fixes the direction without
    // depending on the exact scale.
    EXPECT_GT(north.x(), 200.0 + 40.0);  // north is to the right
    EXPECT_NEAR(north.y(), 200.0, 1e-6);
    const QPointF east = viewport.toScreen({kTaipei.latitude, kTaipei.longitude + 0.001});
    EXPECT_GT(east.y(), 200.0 + 40.0);  // east is below
    EXPECT_NEAR(east.x(), 200.0, 1e-6);
}

TEST(MapViewportTest, CameraWithCoordinateAtPutsThePointThere) {
    const MapViewport viewport(MapCamera{kTaipei, 14.0, 0.0}, QSizeF(640, 480));
    const GeoCoordinate target{25.05, 121.5};
    for (double rotation : {0.0, 37.0}) {
        const MapCamera camera = viewport.cameraWithCoordinateAt(target, QPointF(100, 400), 17.5, rotation);
        // The check needs the same view size as the viewport that made the camera, because the
        // pixel position is measured in that view.
        const QPointF screen = MapViewport(camera, QSizeF(640, 480)).toScreen(target);
        EXPECT_NEAR(screen.x(), 100.0, 1e-6);
        EXPECT_NEAR(screen.y(), 400.0, 1e-6);
        EXPECT_EQ(camera.zoom, 17.5);
    }
}

}  // namespace
}  // namespace kestrix
