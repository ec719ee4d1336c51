/*
 * Checks the airframe drawing on two levels: AirframePainter converts motor positions to drawing
 * points and points back to motor numbers, and AirframeDiagram is the widget that adds zoom, taps
 * and highlighting. Positions have x forward and y right, while the drawing's y grows downwards,
 * so forward means a smaller y. The motor farthest from the centre sets the scale for the others.
 * Colours are read back from rendered pixels, and one sheet of drawings is saved for viewing.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include "screenshot_support.h"
#include "vehicle_setup/actuators/airframe_diagram.h"

namespace kestrix {
namespace {

using test::saveScreenshot;

// Takes x as forward and y as right; a motor turns clockwise unless told otherwise.
MotorGeometry motor(int number, double x, double y, bool ccw = false) {
    MotorGeometry m;
    m.number = number;
    m.x = x;
    m.y = y;
    m.ccw = ccw;
    return m;
}

// All four are equally far out, about 0.2915, so each one lands on the 74 circle. Motors on the
// same diagonal turn the same way.
std::vector<MotorGeometry> quadX() {
    return {motor(1, 0.15, 0.25, true), motor(2, -0.15, -0.25, true), motor(3, 0.15, -0.25),
            motor(4, -0.15, 0.25)};
}

std::vector<MotorGeometry> hexaX() {
    std::vector<MotorGeometry> out;
    const double angles[] = {90, 270, 330, 150, 30, 210};
    const bool ccw[] = {false, true, false, true, true, false};
    for (int i = 0; i < 6; ++i) {
        // Angles run from straight ahead towards the right, so the cosine is the forward part: 90
        // is due right, and motor 3 at 330 is front left at about (0.87, -0.5).
        const double a = angles[i] * M_PI / 180.0;
        out.push_back(motor(i + 1, std::cos(a), std::sin(a), ccw[i]));
    }
    return out;
}

TEST(AirframePainter, PlacesForwardUpRightRightAndKeepsTheFarthestDiscInside) {
    struct Case {
        const char* what;
        std::vector<MotorGeometry> motors;
        double side;
        int number;
        QPointF expected;
    };
    // In the third case one unit is 74, so motor 2 at (-0.5, -0.5) goes 37 left and 37 down, to
    // (58, 132). At side 220 the radius is 110 - 21 = 89, hence 110 + 89 = 199.
    const Case cases[] = {
        // (190 / 2 - 15 - 6) = 74 drawing units for the farthest motor.
        {"forward is up", {motor(1, 1, 0)}, 190, 1, {95, 21}},
        {"right is right", {motor(1, 0, 2)}, 190, 1, {169, 95}},
        {"left and back scale with the farthest", {motor(1, 1, 0), motor(2, -0.5, -0.5)}, 190, 2, {58, 132}},
        {"identification size", {motor(1, 0, 2)}, 220, 1, {199, 110}},
        {"all on the centre", {motor(1, 0, 0), motor(2, 0, 0)}, 190, 2, {95, 95}},
    };
    for (const auto& c : cases) {
        const AirframePainter painter(c.motors);
        // The result is dereferenced unchecked, so a case must name a motor from its own list.
        const auto& m = *std::find_if(c.motors.begin(), c.motors.end(),
                                      [&](const MotorGeometry& g) { return g.number == c.number; });
        const QPointF at = painter.centreOf(c.side, m);
        EXPECT_NEAR(at.x(), c.expected.x(), 1e-9) << c.what;
        EXPECT_NEAR(at.y(), c.expected.y(), 1e-9) << c.what;
    }
    // A farthest distance of 0 gives scale 0 and no division by zero, which keeps centred motors
    // in the middle.
    EXPECT_EQ(AirframePainter({motor(1, 0, 0)}).scale(190), 0.0);

    // A PX4 quad X: motor 1 front right, 2 back left, 3 front left, 4 back right; all 74 out.
    const AirframePainter quad(quadX());
    for (const auto& m : quadX()) {
        const QPointF d = quad.centreOf(190, m) - QPointF(95, 95);
        EXPECT_NEAR(std::hypot(d.x(), d.y()), 74.0, 1e-9);
        EXPECT_EQ(d.x() > 0, m.y > 0);
        EXPECT_EQ(d.y() < 0, m.x > 0);
    }
}

TEST(AirframePainter, HitTestWithin19OfADiscFirstMotorWins) {
    const AirframePainter painter({motor(1, 1, 0), motor(2, 0, 1), motor(3, 1, 0)});
    EXPECT_EQ(painter.motorAt(190, {95, 21}), 1);  // motor 3 sits on motor 1: list order wins
    // The limit is inclusive: 19 from the centre still hits, 19.5 misses.
    EXPECT_EQ(painter.motorAt(190, {169, 95 + 19}), 2);
    EXPECT_EQ(painter.motorAt(190, {169, 95 + 19.5}), std::nullopt);
    // Between two motors, more than 19 from each.
    EXPECT_EQ(painter.motorAt(190, {132, 58}), std::nullopt);
    EXPECT_EQ(painter.motorAt(190, {95, 95}), std::nullopt);
}

TEST(AirframeDiagram, TapsHandOverHighlightedMotorsOnly) {
    AirframeDiagram diagram(quadX(), 220);
    EXPECT_EQ(diagram.size(), QSize(220, 220));
    EXPECT_EQ(diagram.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(diagram.accessibleName(), QStringLiteral("機架示意圖：馬達 1 逆時針，馬達 2 逆時針，馬達 3 順時針，馬達 4 順時針"));
    std::vector<int> tapped;
    diagram.setTapAction([&](int m) { tapped.push_back(m); });
    // The hand cursor appears only once there is an action for a tap.
    EXPECT_EQ(diagram.cursor().shape(), Qt::PointingHandCursor);
    diagram.setHighlight(QSet<int>{1, 3});
    // Clicks all four discs, but 2 and 4 lie outside the highlight and report nothing.
    for (int m : {1, 2, 3, 4}) QTest::mouseClick(&diagram, Qt::LeftButton, {}, diagram.motorPosition(m).toPoint());
    QTest::mouseClick(&diagram, Qt::LeftButton, {}, QPoint(110, 110));  // the body, no motor
    EXPECT_EQ(tapped, (std::vector<int>{1, 3}));
    // Without a highlight every disc can be tapped again, so motor 4 now answers.
    diagram.setHighlight(std::nullopt);
    QTest::mouseClick(&diagram, Qt::LeftButton, {}, diagram.motorPosition(4).toPoint());
    EXPECT_EQ(tapped, (std::vector<int>{1, 3, 4}));

    // At the page's zoom the drawing grows and the hit test follows it.
    AirframeDiagram zoomed(quadX(), 190, nullptr, 1.2);
    EXPECT_EQ(zoomed.size(), QSize(228, 228));
    EXPECT_EQ(zoomed.motorAt(zoomed.motorPosition(3)), 3);
    // The layout is computed at 190 and then enlarged, giving a radius of 74 * 1.2 = 88.8;
    // computing it directly at 228 would give 93.
    EXPECT_NEAR(zoomed.motorPosition(3).x(), AirframePainter(quadX()).centreOf(190, quadX()[2]).x() * 1.2, 1e-9);
}

TEST(AirframeDiagram, PaintsDiscsInTheirSpinColoursAndDimsOutsideTheHighlight) {
    test::DarkTheme theme;
    AirframeDiagram diagram(quadX(), 190);
    auto colourAt = [&](int m) {
        // Renders anew on each call, so a changed highlight shows in the next reading.
        const QImage image = diagram.grab().toImage();
        const QPointF at = diagram.motorPosition(m);
        // Beside the number, inside the disc.
        return image.pixelColor(QPoint(int(at.x()) - 9, int(at.y())));
    };
    EXPECT_EQ(colourAt(1).rgb(), QColor(0x2B, 0xB5, 0xDA).rgb());  // counter-clockwise blue
    EXPECT_EQ(colourAt(3).rgb(), QColor(0x1E, 0xA8, 0x3C).rgb());  // clockwise green
    diagram.setHighlight(QSet<int>{1});
    EXPECT_EQ(colourAt(1).rgb(), QColor(0x2B, 0xB5, 0xDA).rgb());
    EXPECT_NE(colourAt(3).rgb(), QColor(0x1E, 0xA8, 0x3C).rgb());  // dimmed

    // Pictures for a person to look at: quad, hexa, one pusher motor, one choice dimmed.
    diagram.setHighlight(std::nullopt);
    // Four cells of 230, each holding a 220 drawing with a margin of 5.
    QImage sheet(4 * 230, 230, QImage::Format_ARGB32);
    sheet.fill(QColor(0x12, 0x17, 0x22));
    QPainter painter(&sheet);
    const std::pair<std::vector<MotorGeometry>, std::optional<QSet<int>>> drawings[] = {
        {quadX(), std::nullopt}, {hexaX(), std::nullopt}, {{motor(1, 0, 0)}, std::nullopt}, {hexaX(), QSet<int>{2, 5}}};
    int x = 0;
    for (const auto& [motors, highlight] : drawings) {
        // Save and restore undo the shift, which would otherwise add up from cell to cell.
        painter.save();
        painter.translate(x + 5, 5);
        AirframePainter(motors, highlight).paint(painter, 220);
        painter.restore();
        x += 230;
    }
    // Ends painting before the image is saved, so the painter no longer holds it.
    painter.end();
    saveScreenshot(sheet, "airframe_drawings.png");
}

}  // namespace
}  // namespace kestrix
