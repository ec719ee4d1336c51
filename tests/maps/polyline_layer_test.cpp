/*
 * Paints lines through a PolylineLayer into an in-memory image and compares single pixels with the
 * expected colour. Line points start as screen positions and are turned into coordinates by a
 * viewport, so the layer must project them back onto pixels known in advance. Some tests hand one
 * layer new lines several times and also cover what it shows after a change.
 */
#include "maps/polyline_layer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kestrix {
namespace {

constexpr GeoCoordinate kCentre{25.0, 121.5};

// The image is sized in device pixels: a 200 × 200 view at dpr 2 gives 400 × 400. The ratio is set
// before the painter starts, so the layer draws in logical coordinates at either density.
QImage render(PolylineLayer& layer, const MapViewport& viewport, qreal dpr) {
    const QSize size = (viewport.size() * dpr).toSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter painter(&image);
    layer.paint(painter, viewport);
    return image;
}

// The pixel holding a logical point.
QColor at(const QImage& image, const QPointF& logical) {
    // Flooring picks the pixel whose area contains the point: logical 102.5 is pixel 102 at dpr 1
    // and pixel 205 at dpr 2.
    const QPointF device = logical * image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(std::floor(device.x())),
                            static_cast<int>(std::floor(device.y())));
}

// Near the colour: edges are antialiased.
::testing::AssertionResult looksLike(const QColor& actual, const QColor& expected) {
    // The worst channel decides. Red and white differ by 255 in green and blue, so an evenly
    // blended edge pixel is about 127 off and matches neither.
    const int d =
        std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                  std::abs(actual.blue() - expected.blue())});
    if (d <= 40) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

// The points come from the unturned view, so both rotations draw the same line on the ground, and
// mapFrameToScreen turns the sample positions with it. At width 6 the line covers y 97 to 103 and
// its round end reaches x 183, between the samples at 182 and 185.
TEST(PolylineLayerTest, SolidLineLiesOnItsCoordinatesAtAnyDensityAndRotation) {
    for (qreal dpr : {1.0, 2.0}) {
        for (double rotation : {0.0, 90.0}) {
            const MapViewport viewport(MapCamera{kCentre, 16.0, rotation}, QSizeF(200, 200));
            // A line through the middle, drawn 6 wide.
            const MapViewport flat(MapCamera{kCentre, 16.0, 0.0}, QSizeF(200, 200));
            PolylineLayer layer;
            MapPolyline line;
            line.points = {flat.toCoordinate({20, 100}), flat.toCoordinate({100, 100}),
                           flat.toCoordinate({180, 100})};
            line.color = Qt::red;
            line.width = 6.0;
            layer.setPolylines({line});
            const QImage image = render(layer, viewport, dpr);
            const QPointF onLine =
                viewport.toScreen(line.points[0]) * 0.5 + viewport.toScreen(line.points[1]) * 0.5;
            const QPointF beside = viewport.mapFrameToScreen(QPointF(60, 106));
            EXPECT_TRUE(looksLike(at(image, onLine), QColor(Qt::red)))
                << "dpr " << dpr << " rotation " << rotation;
            EXPECT_TRUE(looksLike(at(image, beside), QColor(Qt::white)))
                << "dpr " << dpr << " rotation " << rotation;
            // Round ends reach half the width beyond the last point, and no farther.
            EXPECT_TRUE(looksLike(at(image, viewport.mapFrameToScreen(QPointF(182, 100))), QColor(Qt::red)));
            EXPECT_TRUE(
                looksLike(at(image, viewport.mapFrameToScreen(QPointF(185, 100))), QColor(Qt::white)));
        }
    }
}

TEST(PolylineLayerTest, SharpTurnGetsARoundJoin) {
    const MapViewport viewport(MapCamera{kCentre, 16.0, 0.0}, QSizeF(200, 200));
    PolylineLayer layer;
    MapPolyline line;
    line.points = {viewport.toCoordinate({20, 100}), viewport.toCoordinate({100, 100}),
                   viewport.toCoordinate({100, 20})};
    line.color = Qt::blue;
    line.width = 10.0;
    layer.setPolylines({line});
    const QImage image = render(layer, viewport, 1.0);
    // The outer corner of a round join: filled within 5 pixels of the joint, empty at the
    // corner of a square one.
    EXPECT_TRUE(looksLike(at(image, {102.5, 102.5}), QColor(Qt::blue)));
    // Pixel (104, 104) begins 5.7 pixels from the joint at (100, 100), outside the radius of 5,
    // while a mitred corner would fill it. The far corner of pixel (102, 102) is only 4.2 away.
    EXPECT_TRUE(looksLike(at(image, {104.5, 104.5}), QColor(Qt::white)));
}

TEST(PolylineLayerTest, DashedLineAlternatesDashesAndGapsStretchedToFit) {
    const MapViewport viewport(MapCamera{kCentre, 16.0, 0.0}, QSizeF(200, 100));
    PolylineLayer layer;
    MapPolyline line;
    // 100 pixels long: five 12-on 8-off patterns fit exactly.
    line.points = {viewport.toCoordinate({50, 50}), viewport.toCoordinate({150, 50})};
    line.color = Qt::black;
    line.width = 2.0;
    // Flat caps keep a dash at 12 pixels; a round or square cap would lengthen it by 1 at either
    // end.
    line.cap = Qt::FlatCap;
    line.dashPattern = {12, 8};
    layer.setPolylines({line});
    const QImage image = render(layer, viewport, 1.0);
    // Offset 6 is the middle of a dash (0 to 12) and 16 the middle of a gap (12 to 20), so dash 0
    // is sampled at x 56 and 66.
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(looksLike(at(image, {50.0 + 20 * k + 6, 50}), QColor(Qt::black))) << "dash " << k;
        EXPECT_TRUE(looksLike(at(image, {50.0 + 20 * k + 16, 50}), QColor(Qt::white))) << "gap " << k;
    }
}

TEST(PolylineLayerTest, TrackThatGrowsIsDrawnToItsNewEnd) {
    const MapViewport viewport(MapCamera{kCentre, 16.0, 0.0}, QSizeF(200, 100));
    // One layer serves the whole test, so geometry left over from an earlier setPolylines call
    // would show up as a wrong pixel.
    PolylineLayer layer;
    MapPolyline track;
    track.points = {viewport.toCoordinate({20, 50}), viewport.toCoordinate({60, 50})};
    track.color = Qt::red;
    track.width = 4.0;
    layer.setPolylines({track});
    EXPECT_TRUE(looksLike(at(render(layer, viewport, 1.0), {100, 50}), QColor(Qt::white)));
    track.points.push_back(viewport.toCoordinate({140, 50}));
    layer.setPolylines({track});
    EXPECT_TRUE(looksLike(at(render(layer, viewport, 1.0), {100, 50}), QColor(Qt::red)));

    // The end follows its aircraft: the line leaves its old last point and goes to the new one.
    track.points.back() = viewport.toCoordinate({100, 90});
    // The last segment now runs from (60, 50) to (100, 90) through (80, 70); (120, 50) lay on the
    // old one.
    layer.setPolylines({track});
    const QImage moved = render(layer, viewport, 1.0);
    EXPECT_TRUE(looksLike(at(moved, {120, 50}), QColor(Qt::white)));
    EXPECT_TRUE(looksLike(at(moved, {80, 70}), QColor(Qt::red)));
    // And a shorter line drops the rest.
    track.points.pop_back();
    layer.setPolylines({track});
    EXPECT_TRUE(looksLike(at(render(layer, viewport, 1.0), {80, 70}), QColor(Qt::white)));
}

// A point that is not a number (an unset position) is left out; the rest is still drawn.
TEST(PolylineLayerTest, PointsThatAreNotNumbersAreSkipped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const MapViewport viewport(MapCamera{kCentre, 16.0, 30.0}, QSizeF(200, 100));
    PolylineLayer layer;
    MapPolyline route;
    route.points = {viewport.toCoordinate({20, 50}), {nan, nan}, viewport.toCoordinate({180, 50}),
                    {25.0, std::numeric_limits<double>::infinity()}};
    route.color = Qt::red;
    route.width = 4.0;
    route.dashPattern = {12, 8};
    layer.setPolylines({route});
    const QImage image = render(layer, viewport, 1.0);
    // With the unset points left out, the line runs straight from x 20 to 180, which is eight
    // whole patterns of 20. The first dash covers 20 to 32, with 26 in its middle.
    EXPECT_TRUE(looksLike(at(image, {26, 50}), QColor(Qt::red)));
    // Only the unset point left: nothing to draw, and no crash.
    route.points = {{nan, 121.0}, {nan, nan}};
    layer.setPolylines({route});
    render(layer, viewport, 1.0);
}

}  // namespace
}  // namespace kestrix
