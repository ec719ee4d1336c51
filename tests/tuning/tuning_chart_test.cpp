/*
 * Checks how tuning samples become a drawn chart, from round axis steps and value ranges through
 * tick labels and line points to pixels in an image. Layout checks share one picture size, so
 * their coordinates all refer to the same plot area. Live data goes through a TuningSampleWindow,
 * whose snapshot the chart cuts to the visible seconds, while a plain list can be set directly.
 * Long histories are thinned before drawing, and several checks make sure that peaks survive this.
 * The screenshot tests save pictures for a person to look at and assert little themselves.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <numbers>

#include "screenshot_support.h"
#include "tuning/chart/tuning_chart.h"
#include "tuning/chart/tuning_chart_layout.h"
#include "tuning/chart/tuning_chart_legend.h"
#include "tuning/chart/tuning_chart_scale.h"
#include "tuning/chart/tuning_line_raster.h"

namespace kestrix {
namespace {

// Leaves a plot from x 46 to 590 and y 6 to 266, that is 544 by 260 pixels. The coordinates
// expected below are worked out from these numbers, so a new size means new expectations.
const QSizeF kSize(600, 300);

QStringList labels(const QList<TuningChartTick>& ticks) {
    QStringList out;
    for (const auto& tick : ticks) out << tick.label;
    return out;
}

TEST(TuningChartScale, TickStepsAndValueRanges) {
    // The results fit the span divided by the count, rounded up to a round step: 3 / 10 is 0.3 and
    // gives 0.5, 8 / 10 gives 1, and 70 / 6 is about 11.7 and gives 20.
    EXPECT_EQ(tuningTickStep(10, 3), 0.5);
    EXPECT_EQ(tuningTickStep(10, 8), 1);
    EXPECT_EQ(tuningTickStep(10, 50), 5);
    EXPECT_EQ(tuningTickStep(6, 70), 20);
    // A zero or NaN span falls back to 1, so a caller still gets a usable step.
    EXPECT_EQ(tuningTickStep(6, 0), 1);
    EXPECT_EQ(tuningTickStep(6, std::numeric_limits<double>::quiet_NaN()), 1);

    struct Case {
        std::vector<double> values;
        double min, max;
    };
    // Limits move outwards to multiples of 5, so -23 and 41 give -25 and 45. No values, a range
    // that would collapse to zero height, or a single NaN or infinity among good values gives the
    // default -5 to 5.
    const Case cases[] = {{{}, -5, 5},
                          {{0, 0}, -5, 5},
                          {{0.3, 0.4}, 0, 5},
                          {{-23, 41}, -25, 45},
                          {{1, std::numeric_limits<double>::quiet_NaN()}, -5, 5},
                          {{1, std::numeric_limits<double>::infinity()}, -5, 5}};
    for (const Case& c : cases) {
        const auto range = tuningValueRange(c.values);
        EXPECT_EQ(range.min, c.min);
        EXPECT_EQ(range.max, c.max);
    }
}

TEST(TuningChartLayout, EmptyChartShowsTheDefaultScales) {
    const auto layout = layoutTuningChart(kSize, {}, 3);
    ASSERT_FALSE(layout.empty);
    EXPECT_EQ(layout.plot, QRectF(QPointF(46, 6), QPointF(590, 266)));
    EXPECT_EQ(labels(layout.valueTicks), (QStringList{"-5", "0", "5"}));
    EXPECT_EQ(labels(layout.timeTicks), (QStringList{"-3.0", "-2.5", "-2.0", "-1.5", "-1.0", "-0.5", "0.0"}));
    // The y coordinate grows downwards, so the lowest value sits at 266 and the highest at 6.
    EXPECT_DOUBLE_EQ(layout.valueTicks.first().position, 266);
    EXPECT_DOUBLE_EQ(layout.valueTicks.last().position, 6);
    EXPECT_TRUE(layout.responseLine.isEmpty());
    // A width of 56 is used up by the 46 on the left and 10 on the right; a height of 40 by the 6
    // above and 34 below. With no plot left the layout is marked empty.
    EXPECT_TRUE(layoutTuningChart(QSizeF(56, 300), {}, 3).empty);
    EXPECT_TRUE(layoutTuningChart(QSizeF(600, 40), {}, 3).empty);
}

TEST(TuningChartLayout, ValueGridStartsAtTheRangeMinimum) {
    const QList<TuningSample> samples{{0.0, -23, 0}, {0.5, 41, std::nullopt}};
    const auto layout = layoutTuningChart(kSize, samples, 8);
    EXPECT_EQ(layout.minValue, -25);
    EXPECT_EQ(layout.maxValue, 45);
    // The range spans 70, so the step is 20, counted from -25: -25, -5, 15, 35. The next would be
    // 55, beyond 45, and no grid line has to pass through zero.
    EXPECT_EQ(labels(layout.valueTicks), (QStringList{"-25", "-5", "15", "35"}));
}

TEST(TuningChartLayout, TimeAxisBeforeAFullWindowAndWindowSteps) {
    // The window ends at the newest sample, so it runs from -1.8 to 1.2 s. Unlike the value grid,
    // time ticks fall on multiples of the step, here -1.5 to 1.0, and may start before the first
    // sample.
    const QList<TuningSample> early{{0.0, 1, 1}, {1.2, 2, 2}};
    EXPECT_EQ(labels(layoutTuningChart(kSize, early, 3).timeTicks),
              (QStringList{"-1.5", "-1.0", "-0.5", "0.0", "0.5", "1.0"}));
    const QList<TuningSample> later{{0.0, 1, 1}, {60.0, 2, 2}};
    EXPECT_EQ(labels(layoutTuningChart(kSize, later, 8).timeTicks),
              (QStringList{"52", "53", "54", "55", "56", "57", "58", "59", "60"}));
    EXPECT_EQ(labels(layoutTuningChart(kSize, later, 50).timeTicks),
              (QStringList{"10", "15", "20", "25", "30", "35", "40", "45", "50", "55", "60"}));
}

TEST(TuningChartLayout, LinesTakeOnlyVisibleSamplesAndSetpointsWhereGiven) {
    // The first sample is older than the window and would widen the range to 100.
    const QList<TuningSample> samples{{0.0, 100, 100}, {5.0, 1, std::nullopt}, {6.0, 2, 3}, {8.0, 4, 4}};
    // The window covers 5 to 8 s, and the sample exactly on its left edge counts, at x 46. Three
    // responses remain but two setpoints, since one has none; the values 1 to 4 give a range of 0
    // to 5.
    const auto layout = layoutTuningChart(kSize, samples, 3);
    EXPECT_EQ(layout.maxValue, 5);
    EXPECT_EQ(layout.minValue, 0);
    EXPECT_EQ(layout.responseLine.size(), 3);
    EXPECT_EQ(layout.setpointLine.size(), 2);
    EXPECT_DOUBLE_EQ(layout.responseLine.first().x(), 46);
    EXPECT_DOUBLE_EQ(layout.responseLine.last().x(), 590);

    // One NaN is enough to bring back the default range, even though 20 then lies outside it.
    const QList<TuningSample> withNaN{{0.0, std::numeric_limits<double>::quiet_NaN(), 20}, {1.0, 20, 20}};
    const auto nanLayout = layoutTuningChart(kSize, withNaN, 3);
    EXPECT_EQ(nanLayout.minValue, -5);
    EXPECT_EQ(nanLayout.maxValue, 5);
}

TEST(TuningChartLayout, DenseSamplesAreThinnedToPixelColumnsKeepingTheExtremes) {
    QList<TuningSample> samples;
    // 40 and -20 recur every few samples, so a thinning that merely skipped samples could lose
    // them. Both are multiples of 5 and become the range limits.
    for (int i = 0; i < 12500; ++i) samples.append({i / 250.0, (i % 7 == 3) ? 40.0 : (i % 11 == 5 ? -20.0 : 0.0), 0});
    const auto layout = layoutTuningChart(kSize, samples, 50);
    // At most four points for each of 545 columns, 2,180 in place of 12,500.
    EXPECT_LE(layout.responseLine.size(), 4 * 545);
    const auto [low, high] = std::ranges::minmax(layout.responseLine, {}, &QPointF::y);
    // Here high means the largest y, so it belongs to the lowest value: -20 lands at 266 and 40 at
    // 6.
    EXPECT_DOUBLE_EQ(high.y(), 266 - (-20 - (-20)) / 60.0 * 260);
    EXPECT_DOUBLE_EQ(low.y(), 266 - (40 - (-20)) / 60.0 * 260);
    EXPECT_DOUBLE_EQ(layout.responseLine.last().x(), 590);
}

// A step response as a tuned roll-rate loop gives it: 250 Hz, setpoint steps every 1.5 s.
QList<TuningSample> rollRateSamples(double seconds) {
    QList<TuningSample> samples;
    double response = 0;
    double velocity = 0;
    for (int i = 0; i <= static_cast<int>(seconds * 250); ++i) {
        const double t = i / 250.0;
        const double setpoint = (static_cast<int>(t / 1.5) % 2 == 0) ? 30 : -20;
        // A damped spring pulled towards the setpoint: 900 gives 30 rad/s and 45 a damping ratio
        // of 0.75, so each step overshoots slightly. Velocity is updated before the response that
        // uses it.
        const double accel = 900 * (setpoint - response) - 45 * velocity;
        velocity += accel / 250;
        response += velocity / 250;
        // The ripple is added to the output alone and does not feed back into the loop.
        samples.append({t, response + 0.6 * std::sin(t * 90), setpoint});
    }
    return samples;
}

TEST(TuningChart, ALiveHistoryIsCutToTheWindowWhenDrawn) {
    TuningSampleWindow window(180);
    for (int i = 0; i <= 100; ++i) window.append({i * 0.1, 1.0, std::nullopt});  // 0 .. 10 s
    TuningChart chart;
    chart.setSamples(window.snapshot(), 3, QStringLiteral("deg/s"));
    // The newest sample is at 10.0 s, so a 3 s window keeps 7.0 to 10.0 with both ends, 31 of the
    // 101 samples. Appending 10.1 and setting a new snapshot moves the start to 7.1.
    ASSERT_EQ(chart.samples().size(), 31);  // 7.0 .. 10.0 s
    EXPECT_DOUBLE_EQ(chart.samples().front().time, 7.0);
    window.append({10.1, 2.0, std::nullopt});
    chart.setSamples(window.snapshot(), 3, QStringLiteral("deg/s"));
    EXPECT_DOUBLE_EQ(chart.samples().back().response, 2.0);
    EXPECT_DOUBLE_EQ(chart.samples().front().time, 7.1);
    // A plain list replaces the history.
    chart.setData({{0, 1, std::nullopt}}, 3, QStringLiteral("deg/s"));
    EXPECT_EQ(chart.samples().size(), 1);
}

TEST(TuningChartScreenshot, RollRateStepResponse) {
    // Must stay in scope until the picture is taken.
    test::DarkTheme theme;
    QWidget page;
    page.setStyleSheet(QStringLiteral("background: #1E1E1E;"));
    page.resize(720, 360);
    auto* column = new QVBoxLayout(&page);
    auto* chart = new TuningChart(&page);
    chart->setData(rollRateSamples(9.3), 8, QStringLiteral("deg/s"));
    column->addWidget(chart, 1);
    column->addWidget(new TuningChartLegend(QStringLiteral("Response"), QStringLiteral("Setpoint"), &page));
    auto* waiting = new TuningChart(&page);
    waiting->setData({}, 3, QStringLiteral("deg"));
    waiting->setMessage(QStringLiteral("等待調參遙測資料…"));
    column->addWidget(waiting, 1);
    column->addWidget(new TuningChartLegend(QStringLiteral("實際響應"), QStringLiteral("設定值"), &page));
    page.show();
    test::saveScreenshot(page.grab().toImage(), "tuning_chart.png");
    // 9.3 s at 250 Hz is 2,325 steps, plus the sample at zero. setData keeps the entire list
    // although 8 s are shown, whereas setSamples cuts to the window.
    EXPECT_EQ(chart->samples().size(), 2326);
}


TEST(TuningLineRaster, SegmentsAreRoundCappedAntialiasedAndClippedToThePicture) {
    // Starting from a transparent picture lets the alpha of a pixel be read as how much of it the
    // line covers.
    QImage image(20, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QColor green(0x1E, 0xC0, 0x3C);
    // Runs far outside the picture on both sides; only what lies inside is drawn.
    strokeTuningLine(image, {QPointF(-50, 5.5), QPointF(70, 5.5)}, green, 1.5);
    // A width of 1.5 around y 5.5 reaches from 4.75 to 6.25: row 5 is full, row 4 is a quarter
    // covered, and rows 3 and 7 are untouched.
    EXPECT_EQ(image.pixelColor(10, 5), green);  // the centre row is fully covered
    EXPECT_EQ(image.pixelColor(0, 5), green);
    EXPECT_GT(image.pixelColor(10, 4).alpha(), 0);  // a quarter pixel of the edge, faded
    EXPECT_LT(image.pixelColor(10, 4).alpha(), 255);
    EXPECT_EQ(image.pixelColor(10, 3).alpha(), 0);
    EXPECT_EQ(image.pixelColor(10, 7).alpha(), 0);
    // A lone point of a line (both ends alike) still shows as a dot; one point alone draws nothing.
    QImage dot(20, 12, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    strokeTuningLine(dot, {QPointF(3.5, 3.5), QPointF(3.5, 3.5)}, green, 1.5);
    // The dot has a radius of 0.75, a little more than the 0.71 from a pixel's centre to its
    // corner, so pixel 3 is filled. It ends at 4.25, short of column 5.
    EXPECT_EQ(dot.pixelColor(3, 3), green);
    EXPECT_EQ(dot.pixelColor(5, 3).alpha(), 0);
    strokeTuningLine(dot, {QPointF(12.5, 3.5)}, green, 1.5);
    EXPECT_EQ(dot.pixelColor(12, 3).alpha(), 0);
}

// A live 250 Hz history of `seconds`, flat but for one response sample of 40 at `spikeTime`.
TuningSampleWindow flatHistoryWithSpike(double seconds, double spikeTime) {
    TuningSampleWindow window(180);
    for (int i = 0; i <= static_cast<int>(seconds * 250); ++i) {
        const double t = i / 250.0;
        // The tolerance avoids an exact comparison of doubles and is far below the 4 ms spacing,
        // so one sample at most matches: 37.004 s is sample 9,251.
        window.append({t, std::abs(t - spikeTime) < 1e-9 ? 40.0 : 0.0, 0});
    }
    return window;
}

TEST(TuningChart, ADecimatedLineStillShowsASingleSampleSpike) {
    // 12,500 visible samples over 544 columns: each column draws a handful of them.
    const TuningSampleWindow window = flatHistoryWithSpike(60, 37.004);
    const auto layout = layoutTuningChart(kSize, window.snapshot().since(10), 50);
    EXPECT_LE(layout.responseLine.size(), 4 * 545);
    const auto [top, bottom] = std::ranges::minmax(layout.responseLine, {}, &QPointF::y);
    EXPECT_DOUBLE_EQ(top.y(), 6);  // 40 at the top of a 0..40 scale
    EXPECT_DOUBLE_EQ(bottom.y(), 266);

    TuningChart chart;
    // The same size as the layout above, so its plot coordinates can be used on the rendered
    // picture.
    chart.resize(kSize.toSize());
    chart.setSamples(window.snapshot(), 50, QStringLiteral("m"));
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    chart.render(&image);
    // The spike's column is green up to the top of the plot.
    const int x = static_cast<int>(46 + (37.004 - 10) / 50 * 544);
    bool greenNearTop = false;
    // The spike is 27.004 s into the 50 s window, about 293.8 pixels from the left edge, so x is
    // 339. A column on either side is allowed for because the stroke spreads over its neighbours.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int y = 6; y < 12; ++y) {
            const QColor pixel = image.pixelColor(x + dx, y);
            // Low red together with high green rules out the black background and any grey or
            // white pixel, so text or grid lines cannot pass for the response line.
            greenNearTop = greenNearTop || (pixel.green() > 120 && pixel.red() < 80);
        }
    }
    EXPECT_TRUE(greenNearTop);
}

// Dense live windows as the three controllers show them, for a person to compare.
TEST(TuningChartScreenshot, DenseLiveWindows) {
    test::DarkTheme theme;
    QWidget page;
    page.setStyleSheet(QStringLiteral("background: #1E1E1E;"));
    page.resize(1280, 900);
    auto* column = new QVBoxLayout(&page);
    TuningSampleWindow window(180);
    for (int i = 0; i <= 120 * 250; ++i) {
        const double t = i / 250.0;
        const double setpoint = (static_cast<int>(t / 1.5) % 2 == 0) ? 30 : -20;
        // A 25 unit spike comes every 997 samples, about 4 s apart, on top of a fast ripple, which
        // gives the thinning both dense detail and rare peaks to keep.
        window.append({t, setpoint * 0.8 + 6 * std::sin(t * 40) + (i % 997 == 0 ? 25 : 0), setpoint});
    }
    for (const double seconds : {3.0, 8.0, 50.0}) {
        auto* chart = new TuningChart(&page);
        chart->setSamples(window.snapshot(), seconds, QStringLiteral("deg"));
        column->addWidget(chart, 1);
    }
    page.show();
    test::saveScreenshot(page.grab().toImage(), "tuning_chart_dense.png");
    // On a double-density screen the lines are drawn in its pixels, not enlarged.
    auto* chart = page.findChild<TuningChart*>();
    // Twice the pixels with a device pixel ratio of 2 leaves the logical size unchanged, so the
    // chart lays itself out as before but has four times the pixels to draw into.
    QImage sharp(chart->size() * 2, QImage::Format_ARGB32_Premultiplied);
    sharp.setDevicePixelRatio(2);
    sharp.fill(Qt::black);
    chart->render(&sharp);
    test::saveScreenshot(sharp, "tuning_chart_dense_2x.png");
}

}  // namespace
}  // namespace kestrix
