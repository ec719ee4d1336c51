/*
 * Covers the tuning ruler in two layers: the pure functions that place ticks and labels, count
 * decimals and snap values, and the widget that turns drags, arrow presses and label taps into
 * picked values. The widget tests collect picks through a callback and never feed them back, so
 * the ruler keeps its old value until setValue is called. Pixel distances turn into values through
 * the tick spacing: one step of MC_ROLLRATE_K is 52 px, one of ATC_RAT_RLL_P 10.4 px. The last
 * test saves a picture of several rulers.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>
#include <vector>

#include "screenshot_support.h"
#include "tuning/ruler/tuning_ruler.h"
#include "vehicle_setup/tuning_config/tuning_tables.h"

namespace kestrix {
namespace {

// Looks in the PID table first, then through the ArduCopter tables. An unknown name fails the test
// and yields a default gain, so the caller still gets a value to go on with.
TuningGain gain(const char* name) {
    if (auto found = pidTuningGain(QString::fromLatin1(name))) return *found;
    for (const TuningControllerSpec& table : arduCopterTuningSpecs()) {
        for (const TuningAxisSpec& axis : table.axes) {
            for (const TuningGain& g : axis.gains) {
                if (g.name == QLatin1String(name)) return g;
            }
        }
    }
    ADD_FAILURE() << "no gain " << name;
    return {};
}

QStringList labelTexts(const TuningRulerScale& scale) {
    QStringList out;
    for (const auto& label : scale.labels) out << label.text;
    return out;
}

TEST(TuningRulerScale, SpacingMajorTicksAndLabelDecimals) {
    struct Case {
        const char* name;
        double value;
        double spacing;
        int ticksPerLabel;
        QString someLabel;
    };
    // Columns are name, centre value, pixels per tick, ticks per label and one label that must
    // appear. Labels of ATC_RAT_RLL_P are 5 * 10.4 = 52 px apart. Its 0.100 is seven steps of
    // 0.005 below 0.135, so 72.8 px left of the centre.
    const Case cases[] = {{"MC_ROLLRATE_K", 1.0, 52, 1, "1.10"},
                          {"ATC_RAT_RLL_D", 0.004, 6, 10, "0.002"},
                          {"ATC_RAT_RLL_P", 0.135, 10.4, 5, "0.100"}};
    for (const Case& c : cases) {
        const TuningGain g = gain(c.name);
        const auto scale = tuningRulerScale(g, c.value, 0, 400);
        EXPECT_DOUBLE_EQ(scale.spacing, c.spacing) << c.name;
        ASSERT_FALSE(scale.labels.isEmpty()) << c.name;
        EXPECT_TRUE(labelTexts(scale).contains(c.someLabel)) << c.name << labelTexts(scale).join(',').toStdString();
        // Labels sit on major ticks only, a label's ticks apart, none under the value box.
        for (qsizetype i = 1; i < scale.labels.size(); ++i) {
            const double gap = scale.labels[i].x - scale.labels[i - 1].x;
            // Labels near the value box are left out, so the gap across it is wider and is skipped
            // here. For MC_ROLLRATE_K the labels at 52 px are dropped, which leaves 208 px between
            // the two nearest, well over the limit of 78.
            if (gap < c.spacing * c.ticksPerLabel * 1.5) {
                EXPECT_NEAR(gap, c.spacing * c.ticksPerLabel, 1e-6) << c.name;
            }
        }
        // The scale is 400 px wide with the value at 200; 54 px on either side stay free for the
        // box.
        for (const auto& label : scale.labels) EXPECT_GE(std::abs(label.x - 200), 54 - 1e-9) << c.name;
        // Empty until the first major tick, which has nothing to be measured against. Unlike
        // labels, major ticks must keep an even distance right through the centre.
        std::optional<double> lastMajor;
        for (const auto& tick : scale.ticks) {
            if (!tick.major) continue;
            if (lastMajor) {
                EXPECT_NEAR(tick.x - *lastMajor, c.spacing * c.ticksPerLabel, 1e-6) << c.name;
            }
            lastMajor = tick.x;
        }
    }
}

TEST(TuningRulerScale, DecimalsAndSnap) {
    EXPECT_EQ(tuningRulerDecimals(0.05), 2);
    EXPECT_EQ(tuningRulerDecimals(0.001), 3);
    EXPECT_EQ(tuningRulerDecimals(0.025), 3);
    EXPECT_EQ(tuningRulerDecimals(2), 0);
    // The step has seven decimals, but the count stops at six.
    EXPECT_EQ(tuningRulerDecimals(0.1234567), 6);
    const TuningGain p = gain("ATC_RAT_RLL_P");
    // The step is 0.005, so 0.1326 lies between 0.13 and 0.135 and is closer to the latter, 0.0024
    // against 0.0026. Values outside the range are clamped to its ends.
    EXPECT_DOUBLE_EQ(tuningRulerSnap(p, 0.1326), 0.135);
    EXPECT_DOUBLE_EQ(tuningRulerSnap(p, 5.0), p.max);
    EXPECT_DOUBLE_EQ(tuningRulerSnap(p, -1.0), p.min);
}

TEST(TuningRulerScale, OutOfRangeTicksAndLabelsAreDim) {
    const TuningGain k = gain("MC_ROLLRATE_K");
    // With the minimum of 0.3 in the centre, the left half lies below the range and the right
    // half, less than four steps wide, within it.
    const auto scale = tuningRulerScale(k, k.min, 0, 400);
    ASSERT_FALSE(scale.labels.isEmpty());
    EXPECT_FALSE(scale.labels.first().inRange);  // left of min
    EXPECT_TRUE(scale.labels.last().inRange);
    EXPECT_FALSE(scale.ticks.first().inRange);
}

TEST(TuningRulerScale, AGainThatCannotGoBelowZeroHasNoNegativeLabels) {
    // MOT_SPIN_ARM: 0 to 0.2 in steps of 0.01, a label every 5 steps.
    const TuningGain spin{QStringLiteral("MOT_SPIN_ARM"), QStringLiteral("Spin when armed"), TuningHint::rateOverall,
                          0, 0.2, 0.01, 2, 5};
    const auto scale = tuningRulerScale(spin, 0.0, 0, 400);
    ASSERT_FALSE(scale.labels.isEmpty());
    // Labels below the minimum are normally kept and dimmed, like 0.20 in the test above; negative
    // ones are left out here because this gain starts at zero.
    for (const auto& label : scale.labels) EXPECT_GE(label.value, 0.0) << label.text.toStdString();
    // The ticks below zero are still drawn, dim.
    EXPECT_FALSE(scale.ticks.first().inRange);
}

class TuningRulerTest : public ::testing::Test {
  protected:
    std::vector<double> picks;
    TuningRuler::OnChanged record() {
        return [this](double v) { picks.push_back(v); };
    }
};

TEST_F(TuningRulerTest, DraggingRightBringsLowerValues) {
    const TuningGain p = gain("ATC_RAT_RLL_P");
    TuningRuler ruler(p, 0.135, record());
    ruler.resize(400, TuningRuler::kHeight);
    // 31.2 px are three ticks of 10.4 px, so the preview goes down by 3 * 0.005, from 0.135 to
    // 0.12. Nothing is reported until endDrag.
    ruler.dragBy(31.2);
    EXPECT_EQ(ruler.valueText(), tuningGainText(p, 0.12));
    ruler.endDrag();
    ASSERT_EQ(picks.size(), 1U);
    EXPECT_NEAR(picks[0], 0.12, 1e-12);
    EXPECT_EQ(ruler.dragOffset(), 0);
    EXPECT_EQ(ruler.valueText(), tuningGainText(p, 0.135));  // only the owner changes the value
}

TEST_F(TuningRulerTest, DragBeyondMaxPicksMaxAndBackToTheSameValuePicksNothing) {
    const TuningGain p = gain("ATC_RAT_RLL_P");
    TuningRuler ruler(p, 0.135, record());
    ruler.resize(400, TuningRuler::kHeight);
    ruler.dragBy(-5000);
    ruler.endDrag();
    // Movements add up within one drag: 20 - 20 ends on the value it began with, and such a drag
    // reports nothing. The value is still 0.135 here, as the earlier pick was not applied.
    ruler.dragBy(20);
    ruler.dragBy(-20);
    ruler.endDrag();
    ruler.dragBy(40);
    // Cancelling throws the movement away, so the 40 px before it give no pick.
    ruler.cancelDrag();
    EXPECT_EQ(picks, std::vector<double>{p.max});
}

TEST_F(TuningRulerTest, ArrowsStepToNeighbouringGridPointsAndStopAtMax) {
    const TuningGain p = gain("ATC_RAT_RLL_P");
    // 0.1324 is off the grid. The arrows go to the nearest grid point on each side, 0.13 and
    // 0.135, rather than adding a full step to the odd value.
    TuningRuler ruler(p, 0.1324, record());
    EXPECT_NEAR(*ruler.arrowTarget(-1), 0.13, 1e-12);
    EXPECT_NEAR(*ruler.arrowTarget(+1), 0.135, 1e-12);
    ruler.setValue(p.max);
    EXPECT_FALSE(ruler.arrowTarget(+1).has_value());
    ruler.pressArrow(+1);
    EXPECT_TRUE(picks.empty());
    ruler.pressArrow(-1);
    ASSERT_EQ(picks.size(), 1U);
    EXPECT_NEAR(picks[0], p.max - p.step, 1e-12);
}

TEST_F(TuningRulerTest, TappingLabelsAndTheMouse) {
    const TuningGain k = gain("MC_ROLLRATE_K");
    TuningRuler ruler(k, 1.0, record());
    // The scale sits between margins of 22 px, so a widget x is the scale x plus 22, and the 400
    // px in between put the centre at 200.
    ruler.resize(22 * 2 + 400, TuningRuler::kHeight);
    ruler.show();
    // 1.10 sits two steps (104 px) right of the centre at 200 in the scale.
    QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(22 + 304, 35));
    ASSERT_EQ(picks.size(), 1U);
    EXPECT_DOUBLE_EQ(picks[0], 1.1);
    // A mouse drag of 52 px to the right picks one step down.
    QTest::mousePress(&ruler, Qt::LeftButton, {}, QPoint(200, 10));
    QTest::mouseMove(&ruler, QPoint(230, 10));
    QTest::mouseMove(&ruler, QPoint(252, 10));
    QTest::mouseRelease(&ruler, Qt::LeftButton, {}, QPoint(252, 10));
    // One step down from 1.0 gives 0.95: the 1.1 picked before was only reported, not applied.
    ASSERT_EQ(picks.size(), 2U);
    EXPECT_NEAR(picks[1], 0.95, 1e-12);
    // Out-of-range labels cannot be tapped.
    TuningRuler atMin(k, k.min, record());
    atMin.resize(444, TuningRuler::kHeight);
    EXPECT_FALSE(atMin.tapLabelAt(atMin.scale().labels.first().x));
}

TEST_F(TuningRulerTest, WithoutCallbackItOnlyShows) {
    const TuningGain k = gain("MC_ROLLRATE_K");
    TuningRuler ruler(k, 1.0);
    // 1.0 is well inside the range and the last label is within it too, so only the absent
    // callback can explain the refusals below.
    ruler.resize(444, TuningRuler::kHeight);
    EXPECT_FALSE(ruler.arrowTarget(-1).has_value());
    ruler.dragBy(60);
    EXPECT_EQ(ruler.dragOffset(), 0);
    EXPECT_FALSE(ruler.tapLabelAt(ruler.scale().labels.last().x));
}

TEST(TuningRulerScreenshot, GainsAsTheOperatorSeesThem) {
    test::DarkTheme theme;
    QWidget page;
    page.setStyleSheet(QStringLiteral("background: #1E1E1E;"));
    page.resize(420, 300);
    auto* column = new QVBoxLayout(&page);
    auto ignore = [](double) {};
    column->addWidget(new TuningRuler(gain("MC_ROLLRATE_K"), 1.0, ignore));
    column->addWidget(new TuningRuler(gain("ATC_RAT_RLL_D"), 0.0036, ignore));
    column->addWidget(new TuningRuler(gain("ATC_RAT_RLL_P"), 0.135, ignore, std::nullopt, QColor(0xFF, 0xB3, 0x00)));
    auto* dragged = new TuningRuler(gain("ATC_RAT_RLL_P"), 0.135, ignore);
    column->addWidget(dragged);
    const TuningGain k = gain("MC_ROLLRATE_K");
    // No callback and the value at its maximum: a display-only ruler whose right half is out of
    // range.
    column->addWidget(new TuningRuler(k, k.max));
    page.show();
    // The drag is left open so that the picture shows the preview value of 0.12.
    dragged->dragBy(31.2);
    test::saveScreenshot(page.grab().toImage(), "tuning_ruler.png");
    EXPECT_EQ(dragged->valueText(), tuningGainText(gain("ATC_RAT_RLL_P"), 0.12));
}

}  // namespace
}  // namespace kestrix
