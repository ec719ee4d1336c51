#include "maps/polyline_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrix::polyline_geometry {
namespace {

// Unit points given in pixels of a 1000-pixel world, drawn with the origin at 0.
std::vector<QPointF> pixels(std::initializer_list<QPointF> points) {
    std::vector<QPointF> unit;
    for (const QPointF& p : points) {
        unit.push_back(p / 1000.0);
    }
    return unit;
}

void expectNear(const QPointF& actual, const QPointF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

Options within(const QRectF& clip, bool measure = false) {
    Options options;
    options.clip = clip;
    options.tolerance = 1.0;
    options.measure = measure;
    return options;
}

TEST(PolylineGeometryTest, LineLeavingAndReturningSplitsIntoPieces) {
    const auto unit = pixels({{10, 10}, {50, 10}, {200, 10}, {200, 60}, {50, 60}, {10, 60}});
    std::vector<StrokeRun> runs;
    const size_t count = buildRuns(unit, 1000.0, {}, within({0, 0, 100, 100}, true), runs);
    ASSERT_EQ(count, 2u);
    ASSERT_EQ(runs[0].points.size(), 3u);  // 10,10 → 50,10 → the segment out to 200,10
    expectNear(runs[0].points[0], {10, 10});
    expectNear(runs[0].points[1], {50, 10});
    expectNear(runs[0].points[2], {200, 10});
    EXPECT_EQ(runs[0].startDistance, 0.0);
    ASSERT_EQ(runs[1].points.size(), 3u);
    expectNear(runs[1].points[0], {200, 60});
    expectNear(runs[1].points.back(), {10, 60});
    // 190 along the top and 50 down before the second piece starts.
    EXPECT_NEAR(runs[1].startDistance, 240.0, 1e-9);
}

TEST(PolylineGeometryTest, PointsCloserThanTheToleranceAreDroppedButEndsKept) {
    std::vector<QPointF> unit;
    for (int i = 0; i <= 100; ++i) {
        unit.push_back(QPointF(10.0 + i * 0.25, 20.0) / 1000.0);  // a quarter pixel apart
    }
    std::vector<StrokeRun> runs;
    ASSERT_EQ(buildRuns(unit, 1000.0, {}, within({0, 0, 100, 100}), runs), 1u);
    const std::vector<QPointF>& kept = runs[0].points;
    EXPECT_LE(kept.size(), 27u);
    expectNear(kept.front(), {10, 20});
    expectNear(kept.back(), {35, 20});
    for (size_t i = 1; i + 1 < kept.size(); ++i) {
        EXPECT_GE(kept[i].x() - kept[i - 1].x(), 1.0 - 1e-9);
    }
}

TEST(PolylineGeometryTest, FarEndsAreCutBackAlongTheLine) {
    // A segment from the view to a point a hundred million pixels away.
    const auto unit = pixels({{50, 50}, {50, 1e8}});
    std::vector<StrokeRun> runs;
    ASSERT_EQ(buildRuns(unit, 1000.0, {}, within({0, 0, 100, 100}), runs), 1u);
    ASSERT_EQ(runs[0].points.size(), 2u);
    expectNear(runs[0].points[0], {50, 50});
    EXPECT_EQ(runs[0].points[1].x(), 50.0);
    EXPECT_GT(runs[0].points[1].y(), 150.0);  // well out of sight
    EXPECT_LT(runs[0].points[1].y(), 1000.0);

    // Both ends far away on opposite sides: one piece across the view.
    const auto across = pixels({{-1e8, 50}, {1e8, 50}});
    ASSERT_EQ(buildRuns(across, 1000.0, {}, within({0, 0, 100, 100}, true), runs), 1u);
    EXPECT_LT(runs[0].points[0].x(), -50.0);
    EXPECT_GT(runs[0].points[1].x(), 150.0);
    EXPECT_NEAR(runs[0].startDistance, 1e8 + runs[0].points[0].x(), 1e-3);
}

TEST(PolylineGeometryTest, LineOutsideOrTooShortGivesNothing) {
    std::vector<StrokeRun> runs;
    EXPECT_EQ(buildRuns(pixels({{200, 200}, {300, 300}}), 1000.0, {}, within({0, 0, 100, 100}), runs), 0u);
    EXPECT_EQ(buildRuns(pixels({{50, 50}}), 1000.0, {}, within({0, 0, 100, 100}), runs), 0u);
}

TEST(PolylineGeometryTest, DashPatternStretchesToAWholeNumberOfRepeats) {
    EXPECT_DOUBLE_EQ(dashStretch(50.0, 20.0), 1.25);  // two patterns of 25
    EXPECT_DOUBLE_EQ(dashStretch(60.0, 20.0), 1.0);
    EXPECT_DOUBLE_EQ(dashStretch(10.0, 20.0), 1.0);  // shorter than one pattern: as it is
}

}  // namespace
}  // namespace kestrix::polyline_geometry
