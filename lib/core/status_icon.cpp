/*
 * Paints small status pictograms from lines, arcs and polygons. paintStatusIcon maps a 24-unit
 * grid onto the target box, sets a default pen with no brush, and then draws the shapes of the
 * chosen icon, with helpers for those that several icons share. The helpers draw in grid units and
 * rely on that mapping; some also change the pen and brush, which the final restore undoes.
 */
#include "core/status_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace kestrix {

namespace {

// Every icon is drawn on a 24 × 24 grid, as the Material originals are.
constexpr double kGrid = 24.0;

// Uses the caller's pen and brush as they are, so the brush must be empty for the ring to stay
// open.
void crosshair(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 7, 7);
    p.drawLine(QPointF(12, 1.5), QPointF(12, 5));
    p.drawLine(QPointF(12, 19), QPointF(12, 22.5));
    p.drawLine(QPointF(1.5, 12), QPointF(5, 12));
    p.drawLine(QPointF(19, 12), QPointF(22.5, 12));
}

// Leaves the painter with its own square-capped pen and no brush, so a caller that needs another
// style sets it afterwards.
void batteryOutline(QPainter& p, const QColor& color, double fillFraction) {
    const QRectF body(7, 4, 10, 18);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(10, 2, 4, 2.5));
    if (fillFraction > 0) {
        // The level rises from the bottom of the body, which ends at y 22. A fraction of 1.0 gives
        // a height of 16, from y 5 to 21; 0.5 gives 8, from y 13 to 21.
        const double h = (body.height() - 2) * fillFraction;
        p.drawRect(QRectF(body.left() + 1, body.bottom() - 1 - h, body.width() - 2, h));
    }
    p.setBrush(Qt::NoBrush);
    // Drawn after the level, so the outline lies on top of its edges. The one-unit inset puts the
    // outer edge of the two-unit pen on the body's border.
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawRoundedRect(body.adjusted(1, 1, -1, -1), 1, 1);
}

// The painter keeps the filled brush and no pen afterwards, so this comes last in the icons that
// use it.
void exclamation(QPainter& p, const QColor& color, double x, double top, double bottom, double width) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRect(QRectF(x - width / 2, top, width, bottom - top));
    // The dot is a square as wide as the bar, set 0.8 widths below it: with bottom 15 and width 2
    // it runs from y 16.6 to 18.6.
    p.drawRect(QRectF(x - width / 2, bottom + width * 0.8, width, width));
}

// Draws the lowest bars first and leaves out the rest; filled must not exceed 3, the number of
// entries in tops.
void bars(QPainter& p, const QColor& color, int filled) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const double tops[] = {14, 9, 4};
    for (int i = 0; i < filled; ++i) {
        // The bars share a baseline at y 20 and start at x 4, 10.5 and 17.
        p.drawRect(QRectF(4 + i * 6.5, tops[i], 3.5, 20 - tops[i]));
    }
}

void cellTriangle(QPainter& p, const QColor& color) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPolygon(QPolygonF({QPointF(3, 21), QPointF(21, 21), QPointF(21, 3)}));
}

}  // namespace

void paintStatusIcon(QPainter& painter, StatusIcon icon, const QRectF& box, const QColor& color) {
    // An empty box would give a zero or negative scale. Returning before save keeps save and
    // restore paired.
    if (icon == StatusIcon::none || box.width() <= 0 || box.height() <= 0) return;
    const double side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the corner of the centred square: a box 30 wide and 60 high at the
    // origin gives a side of 30 and an offset of (0, 15).
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    // Pen widths scale too: with a side of 30 the factor is 1.25, and a two-unit line becomes 2.5
    // wide.
    painter.scale(side / kGrid, side / kGrid);
    const QPen line(color, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);

    switch (icon) {
        case StatusIcon::none:
            break;
        case StatusIcon::gpsFixed:
            crosshair(painter);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(QPointF(12, 12), 3.5, 3.5);
            break;
        case StatusIcon::gpsNotFixed:
            crosshair(painter);
            break;
        case StatusIcon::gpsOff:
            crosshair(painter);
            painter.drawLine(QPointF(3, 3), QPointF(21, 21));
            break;
        case StatusIcon::satelliteAlt:
            painter.save();
            painter.translate(12, 12);
            painter.rotate(-45);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawRect(QRectF(-3, -3.5, 6, 7));
            painter.drawRect(QRectF(-10.5, -2.5, 6, 5));
            painter.drawRect(QRectF(4.5, -2.5, 6, 5));
            // Brings back the unrotated grid, the line pen and the empty brush, all of which the
            // arcs below need.
            painter.restore();
            // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
            // This quarter runs from (19, 13) to (13, 19).
            painter.drawArc(QRectF(13, 13, 12, 12), 90 * 16, 90 * 16);
            painter.drawArc(QRectF(-1, -1, 12, 12), 270 * 16, 90 * 16);
            break;
        case StatusIcon::batteryFull:
        case StatusIcon::batteryStd:
            batteryOutline(painter, color, 1.0);
            break;
        case StatusIcon::battery3Bar:
            batteryOutline(painter, color, 0.5);
            break;
        case StatusIcon::batteryAlert:
            // A zero fraction skips the level, so the mark stands out in an empty body.
            batteryOutline(painter, color, 0.0);
            exclamation(painter, color, 12, 8, 15, 2);
            break;
        case StatusIcon::batteryUnknown: {
            batteryOutline(painter, color, 0.0);
            painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            QPainterPath question;
            question.moveTo(9.5, 10);
            // The negative sweep goes clockwise from the left, over the top and down to the lower
            // right, where the next line leads to the stem's foot at (12, 15).
            question.arcTo(QRectF(9.5, 7, 5, 5), 180, -250);
            question.lineTo(12, 15);
            painter.drawPath(question);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawRect(QRectF(11, 16.5, 2, 2));
            break;
        }
        case StatusIcon::signalCellularAlt:
            bars(painter, color, 3);
            break;
        case StatusIcon::signalCellularAlt2Bar:
            bars(painter, color, 2);
            break;
        case StatusIcon::signalCellularAlt1Bar:
            bars(painter, color, 1);
            break;
        case StatusIcon::signalCellularNull:
            cellTriangle(painter, color);
            break;
        case StatusIcon::signalCellularConnectedNoInternet0Bar:
            // An open polyline instead of cellTriangle leaves the right side free for the mark at
            // x 21.
            painter.drawPolyline(QPolygonF({QPointF(17, 21), QPointF(3, 21), QPointF(17, 7)}));
            exclamation(painter, color, 21, 8, 17, 2);
            break;
        case StatusIcon::settingsRemote:
            painter.drawRoundedRect(QRectF(8.5, 10, 7, 12.5), 1.5, 1.5);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(QPointF(12, 14), 1.6, 1.6);
            // The dot switched the pen off and the brush on; the arcs need the opposite.
            painter.setPen(line);
            painter.setBrush(Qt::NoBrush);
            painter.drawArc(QRectF(8, 4.5, 8, 8), 45 * 16, 90 * 16);
            // Both arcs are centred on (12, 8.5), with radii 4 and 7.5, and span the quarter
            // around the top.
            painter.drawArc(QRectF(4.5, 1, 15, 15), 45 * 16, 90 * 16);
            break;
        case StatusIcon::emergency: {
            QPen arm(color, 3.2, Qt::SolidLine, Qt::FlatCap);
            painter.setPen(arm);
            painter.translate(12, 12);
            for (int i = 0; i < 3; ++i) {
                painter.drawLine(QPointF(0, -9), QPointF(0, 9));
                painter.rotate(60);
            }
            break;
        }
        case StatusIcon::report: {
            QPolygonF octagon;
            for (int i = 0; i < 8; ++i) {
                // Starting at 22.5 degrees puts flat sides at the top, bottom, left and right; the
                // first corner is near (21.2, 15.8).
                const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
                octagon << QPointF(12 + 10 * std::cos(a), 12 + 10 * std::sin(a));
            }
            painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.drawPolygon(octagon);
            exclamation(painter, color, 12, 6.5, 13.5, 2);
            break;
        }
        case StatusIcon::errorOutline:
            painter.drawEllipse(QPointF(12, 12), 9, 9);
            exclamation(painter, color, 12, 7, 13.5, 2);
            break;
        case StatusIcon::openInFull:
            painter.drawLine(QPointF(14, 10), QPointF(20, 4));
            painter.drawLine(QPointF(10, 14), QPointF(4, 20));
            painter.drawPolyline(QPolygonF({QPointF(14, 4), QPointF(20, 4), QPointF(20, 10)}));
            painter.drawPolyline(QPolygonF({QPointF(4, 14), QPointF(4, 20), QPointF(10, 20)}));
            break;
        case StatusIcon::arrowDropUp:
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPolygon(QPolygonF({QPointF(7, 14), QPointF(12, 9), QPointF(17, 14)}));
            break;
        case StatusIcon::arrowDropDown:
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
            break;
        case StatusIcon::check:
            painter.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.drawPolyline(QPolygonF({QPointF(4.5, 12.5), QPointF(9.5, 17.5), QPointF(19.5, 7.5)}));
            break;
    }
    // Undoes the grid mapping and each style change made by the cases, so the caller's painter
    // state is unchanged.
    painter.restore();
}

}  // namespace kestrix
