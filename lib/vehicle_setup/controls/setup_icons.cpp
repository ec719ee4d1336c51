/*
 * Draws line icons from code, so they take any colour and size. setupIcon() makes pixmaps for a
 * QIcon and fills them through paintSetupIcon(), which can also paint straight onto a widget. That
 * function maps a 24-unit grid onto the target box and sets the pen, then draw() picks the strokes
 * for the icon. The shapes depend on that setup: coordinates and pen width are in grid units, with
 * y pointing down.
 */
#include "vehicle_setup/controls/setup_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace kestrix {

namespace {

using P = QPointF;

void line(QPainter& p, double x1, double y1, double x2, double y2) { p.drawLine(P(x1, y1), P(x2, y2)); }

// Closed shapes stay outlines, because the brush is off unless an icon sets one.
void poly(QPainter& p, std::initializer_list<P> points, bool closed = false) {
    const QPolygonF polygon(points);
    if (closed) {
        p.drawPolygon(polygon);
    } else {
        p.drawPolyline(polygon);
    }
}

// Angles are in degrees, with 0 at the right and positive spans running counter-clockwise. A path
// takes them as they are, while QPainter::drawArc() wants sixteenths of a degree.
void arc(QPainter& p, const QRectF& box, double start, double span) {
    QPainterPath path;
    // Without this move the path would start at the origin and arcTo() would add a line from there
    // to the arc.
    path.arcMoveTo(box, start);
    path.arcTo(box, start, span);
    p.drawPath(path);
}

// The common outline of four icons, which add their own sign on top; it spans x 5 to 19 and y 3 to
// 21.
void shield(QPainter& p) {
    QPainterPath path(P(12, 3));
    path.lineTo(19, 6);
    path.lineTo(19, 11);
    path.cubicTo(P(19, 16), P(16, 19.5), P(12, 21));
    path.cubicTo(P(8, 19.5), P(5, 16), P(5, 11));
    path.lineTo(5, 6);
    path.closeSubpath();
    p.drawPath(path);
}

// The body spans y 5 to 21 with the cap on top, which leaves the inside free for the alert sign.
void battery(QPainter& p) {
    p.drawRoundedRect(QRectF(8, 5, 8, 16), 1.2, 1.2);
    p.drawRect(QRectF(10.5, 3, 3, 2));
}

// Drawn on a 24 × 24 grid with a stroking pen.
void draw(QPainter& p, SetupIcon icon, const QColor& color) {
    // There is no default case, so a value without a case here draws nothing.
    switch (icon) {
        case SetupIcon::send:
            poly(p, {P(4, 4), P(21, 12), P(4, 20), P(6, 12)}, true);
            line(p, 6, 12, 13, 12);
            break;
        case SetupIcon::settingsSuggest:
            p.drawEllipse(P(10, 12), 3, 3);
            for (int i = 0; i < 8; ++i) {
                const double a = i * M_PI / 4;
                // Eight rays, 45 degrees apart, run from radius 5 to radius 7 around (10, 12). The
                // first goes from (15, 12) to (17, 12); the third points down, from (10, 17) to
                // (10, 19).
                line(p, 10 + 5 * std::cos(a), 12 + 5 * std::sin(a), 10 + 7 * std::cos(a), 12 + 7 * std::sin(a));
            }
            line(p, 19, 5, 19, 9);
            line(p, 17, 7, 21, 7);
            break;
        case SetupIcon::systemUpdateAlt:
            line(p, 12, 3, 12, 14);
            poly(p, {P(8, 10), P(12, 14), P(16, 10)});
            poly(p, {P(7, 8), P(4, 8), P(4, 20), P(20, 20), P(20, 8), P(17, 8)});
            break;
        case SetupIcon::flightTakeoff:
            line(p, 3, 20, 21, 20);
            poly(p, {P(4, 15), P(19, 9), P(21, 10), P(20, 12), P(7, 17), P(4, 15)}, true);
            line(p, 10, 13, 7, 7);
            break;
        case SetupIcon::blurOn: {
            // The filled brush is for these dots alone; restore() brings back the empty one.
            p.save();
            p.setBrush(color);
            for (int x = 0; x < 3; ++x) {
                for (int y = 0; y < 3; ++y) {
                    // Dots shrink away from the middle: 2.2 at the centre (12, 12), 1.6 beside it
                    // and 1.1 in the corners such as (6, 6).
                    const double r = (x == 1 && y == 1) ? 2.2 : (x == 1 || y == 1) ? 1.6 : 1.1;
                    p.drawEllipse(P(6 + x * 6, 6 + y * 6), r, r);
                }
            }
            p.restore();
            break;
        }
        case SetupIcon::verifiedUser:
            shield(p);
            poly(p, {P(8.5, 12), P(11, 14.5), P(15.5, 9.5)});
            break;
        case SetupIcon::tune:
            line(p, 4, 6, 20, 6);
            line(p, 4, 12, 20, 12);
            line(p, 4, 18, 20, 18);
            line(p, 14, 4, 14, 8);
            line(p, 8, 10, 8, 14);
            line(p, 16, 16, 16, 20);
            break;
        case SetupIcon::viewWeek:
            p.drawRect(QRectF(3, 5, 18, 14));
            line(p, 9, 5, 9, 19);
            line(p, 15, 5, 15, 19);
            break;
        case SetupIcon::sportsEsports:
            p.drawRoundedRect(QRectF(3, 7, 18, 11), 5, 5);
            line(p, 6, 12.5, 10, 12.5);
            line(p, 8, 10.5, 8, 14.5);
            p.drawEllipse(P(15, 11.5), 0.8, 0.8);
            p.drawEllipse(P(17.5, 13.5), 0.8, 0.8);
            break;
        case SetupIcon::batteryStd:
            battery(p);
            break;
        case SetupIcon::batteryAlert:
            battery(p);
            line(p, 12, 9, 12, 14);
            // A point drawn with the round-capped pen comes out as a dot as wide as the stroke.
            p.drawPoint(P(12, 17.5));
            break;
        case SetupIcon::settingsInputAntenna:
            line(p, 12, 11, 12, 21);
            p.drawEllipse(P(12, 9), 1.5, 1.5);
            // Both arcs share the centre (12, 9) with the small circle and run along the bottom,
            // since 270 degrees points down.
            arc(p, QRectF(7, 4, 10, 10), 200, 140);
            arc(p, QRectF(4, 1, 16, 16), 210, 120);
            break;
        case SetupIcon::uTurnLeft:
            poly(p, {P(17, 21), P(17, 10)});
            // The upper half circle runs from (17, 10) over the top to (7, 10), where the two
            // straight strokes join it.
            arc(p, QRectF(7, 5, 10, 10), 0, 180);
            line(p, 7, 10, 7, 15);
            poly(p, {P(4, 12), P(7, 15), P(10, 12)});
            break;
        case SetupIcon::healthAndSafety:
            shield(p);
            line(p, 12, 8.5, 12, 15.5);
            line(p, 8.5, 12, 15.5, 12);
            break;
        case SetupIcon::sensors:
            p.drawEllipse(P(12, 12), 2, 2);
            // The left arcs cover 135 to 225 degrees and the right ones -45 to 45, which leaves
            // gaps above and below.
            arc(p, QRectF(7, 7, 10, 10), 135, 90);
            arc(p, QRectF(7, 7, 10, 10), -45, 90);
            arc(p, QRectF(3, 3, 18, 18), 135, 90);
            arc(p, QRectF(3, 3, 18, 18), -45, 90);
            break;
        case SetupIcon::air: {
            QPainterPath top(P(3, 9));
            top.lineTo(14, 9);
            top.cubicTo(P(17, 9), P(17, 4.5), P(14.5, 4.5));
            p.drawPath(top);
            QPainterPath bottom(P(3, 13));
            bottom.lineTo(17, 13);
            bottom.cubicTo(P(21, 13), P(21, 19), P(17.5, 19));
            p.drawPath(bottom);
            break;
        }
        case SetupIcon::speed:
            // The dial is the upper half of a circle around (12, 14), which is also where the
            // needle starts.
            arc(p, QRectF(3, 5, 18, 18), 0, 180);
            line(p, 12, 14, 16.5, 8.5);
            line(p, 3, 14, 5, 14);
            line(p, 19, 14, 21, 14);
            break;
        case SetupIcon::videocam:
            p.drawRoundedRect(QRectF(3, 7, 13, 10), 1.5, 1.5);
            poly(p, {P(16, 11), P(21, 8), P(21, 16), P(16, 13)});
            break;
        case SetupIcon::listAlt:
            p.drawRect(QRectF(3, 4, 18, 16));
            for (double y : {8.5, 12.0, 15.5}) {
                p.drawPoint(P(7, y));
                line(p, 10, y, 17, y);
            }
            break;
        case SetupIcon::supportAgent:
            p.drawEllipse(P(12, 11), 4, 4.5);
            arc(p, QRectF(5, 3, 14, 14), 0, 180);
            line(p, 5, 10, 5, 13);
            line(p, 19, 10, 19, 13);
            arc(p, QRectF(5, 17, 14, 8), 0, 180);
            break;
        case SetupIcon::folder:
            poly(p, {P(3, 6), P(9, 6), P(11, 8), P(21, 8), P(21, 19), P(3, 19)}, true);
            break;
        case SetupIcon::chevronRight:
            poly(p, {P(9, 6), P(15, 12), P(9, 18)});
            break;
        case SetupIcon::expandMore:
            poly(p, {P(6, 9), P(12, 15), P(18, 9)});
            break;
        case SetupIcon::radar:
            p.drawEllipse(P(12, 12), 9, 9);
            p.drawEllipse(P(12, 12), 5, 5);
            line(p, 12, 12, 18.5, 5.5);
            break;
        case SetupIcon::settingsRemote:
            p.drawRoundedRect(QRectF(8, 8, 8, 14), 1.5, 1.5);
            p.drawEllipse(P(12, 12), 1.5, 1.5);
            // Both arcs are centred on (12, 6) and symmetric about the vertical: 30 to 150 degrees
            // and 40 to 140.
            arc(p, QRectF(9, 3, 6, 6), 30, 120);
            arc(p, QRectF(6, 0, 12, 12), 40, 100);
            break;
        case SetupIcon::linkOff:
            // The left half circle ends at (6, 8) and (6, 16), where the two short lines carry on;
            // the other link mirrors it.
            arc(p, QRectF(2, 8, 8, 8), 90, 180);
            line(p, 6, 8, 9, 8);
            line(p, 6, 16, 9, 16);
            arc(p, QRectF(14, 8, 8, 8), -90, 180);
            line(p, 15, 8, 18, 8);
            line(p, 15, 16, 18, 16);
            line(p, 4, 4, 20, 20);
            break;
        case SetupIcon::fence:
            // Each picket is 4 units wide with its tip at `x`; the first spans x 3 to 7.
            for (double x : {5.0, 12.0, 19.0}) poly(p, {P(x - 2, 20), P(x - 2, 7), P(x, 4), P(x + 2, 7), P(x + 2, 20)});
            line(p, 3, 11, 21, 11);
            line(p, 3, 16, 21, 16);
            break;
        case SetupIcon::home:
            poly(p, {P(3, 12), P(12, 4), P(21, 12)});
            poly(p, {P(6, 10), P(6, 20), P(10, 20), P(10, 15), P(14, 15), P(14, 20), P(18, 20), P(18, 10)});
            break;
        case SetupIcon::flightLand:
            line(p, 3, 20, 21, 20);
            poly(p, {P(4, 8), P(19, 14), P(20, 16), P(18, 16.5), P(5, 12)}, true);
            line(p, 11, 11, 12, 5);
            break;
        case SetupIcon::doNotDisturb:
            p.drawEllipse(P(12, 12), 9, 9);
            line(p, 7, 12, 17, 12);
            break;
        case SetupIcon::gppMaybe:
            shield(p);
            line(p, 12, 7.5, 12, 13);
            p.drawPoint(P(12, 16.5));
            break;
        case SetupIcon::doneAll:
            poly(p, {P(2, 13), P(6.5, 17.5), P(15, 8)});
            poly(p, {P(11.5, 16.5), P(12.5, 17.5), P(22, 8)});
            break;
        case SetupIcon::settingsBackupRestore:
            // The negative span runs clockwise, from the left over the top and down to the bottom
            // at -90 degrees. The arrowhead below sits near its start.
            arc(p, QRectF(4, 4, 16, 16), 200, -290);
            poly(p, {P(1.5, 10), P(4.2, 13.5), P(7.5, 10.5)});
            p.drawEllipse(P(12, 12), 1.5, 1.5);
            break;
        case SetupIcon::removeModerator:
            shield(p);
            line(p, 3, 3, 21, 21);
            break;
    }
}

}  // namespace

void paintSetupIcon(QPainter& painter, SetupIcon icon, const QRectF& box, const QColor& color) {
    // The shorter side sets the size and the icon is centred, so it is never stretched: a box of
    // 48 × 24 gets a 24-unit icon moved 12 to the right.
    const double side = std::min(box.width(), box.height());
    // Keeps the caller's pen, brush, transform and render hints from being changed by the icon.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    // Once scaled, the pen width of 1.8 counts in grid units too, so strokes keep their
    // proportion: at a side of 48 they are 3.6 wide.
    painter.scale(side / 24, side / 24);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter, icon, color);
    painter.restore();
}

QIcon setupIcon(SetupIcon icon, const QColor& color, int size) {
    QIcon result;
    // Two pixmaps, for example 16 and 32 pixels for a size of 16, let QIcon pick the larger one on
    // dense screens.
    for (int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        // A new pixmap has undefined contents, so it is cleared before the strokes go on.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintSetupIcon(painter, icon, QRectF(0, 0, size * scale, size * scale), color);
        // Painting has to be finished before the pixmap is handed to the icon.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

}  // namespace kestrix
