/*
 * Draws the pictograms as vector shapes and wraps them as icons. paintAlertIcon maps a 24-unit
 * grid onto the target square, so the coordinates in the path helpers and in the switch are grid
 * units, with y growing downwards. Cut-outs come from the odd-even fill rule, not from a
 * background colour, so whatever lies behind shows through. alertIcon runs the same drawing on
 * transparent pixmaps.
 */
#include "telemetry/alert_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <algorithm>

namespace kestrix {

namespace {

constexpr double kGrid = 24.0;

// An exclamation mark cut out of a filled shape.
void addExclamation(QPainterPath& path, double x, double top, double bottom, double width) {
    // Cuts only in a path with the odd-even rule, where a point inside both the shape and the mark
    // stays unpainted. The warning's call (12, 9, 15, 2) gives a bar from x 11 to 13 and y 9 to
    // 15, then a dot from y 16.8 to 18.8.
    path.addRect(QRectF(x - width / 2, top, width, bottom - top));
    path.addRect(QRectF(x - width / 2, bottom + width * 0.9, width, width));
}

QPainterPath bellPath() {
    QPainterPath bell;
    bell.moveTo(5, 17);
    bell.lineTo(5, 11);
    bell.cubicTo(5, 7.2, 7.6, 4.6, 12, 4.6);
    bell.cubicTo(16.4, 4.6, 19, 7.2, 19, 11);
    bell.lineTo(19, 17);
    bell.lineTo(20.5, 18.5);
    bell.lineTo(3.5, 18.5);
    bell.closeSubpath();
    return bell;
}

// The clapper below the bell and the loop above it, filled in either bell.
void paintBellEnds(QPainter& painter, const QColor& color) {
    // Drops the outline pen that bellOutlined has set. The clapper's top, 20.6 - 2.1 = 18.5, just
    // meets the rim of the bell.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(12, 20.6), 2.1, 2.1);
    painter.drawRoundedRect(QRectF(10.8, 2, 2.4, 3.6), 1.2, 1.2);
}

QPainterPath sparklePath(QPointF centre, double radius) {
    // The curves' control points sit this far from the centre on both axes, which pulls the sides
    // inwards; radius 8 gives 1.76, and a larger factor would fatten the star.
    const double waist = radius * 0.22;
    QPainterPath star;
    star.moveTo(centre.x(), centre.y() - radius);
    star.quadTo(centre.x() + waist, centre.y() - waist, centre.x() + radius, centre.y());
    star.quadTo(centre.x() + waist, centre.y() + waist, centre.x(), centre.y() + radius);
    star.quadTo(centre.x() - waist, centre.y() + waist, centre.x() - radius, centre.y());
    star.quadTo(centre.x() - waist, centre.y() - waist, centre.x(), centre.y() - radius);
    star.closeSubpath();
    return star;
}

}  // namespace

void paintAlertIcon(QPainter& painter, AlertIcon icon, const QRectF& box, const QColor& color) {
    // An empty box would make the scale zero or negative.
    if (box.width() <= 0 || box.height() <= 0) return;
    const double side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Translation comes before scaling so that the offset stays in the painter's own units: a 40 ×
    // 20 box at the origin gives side 20, an offset of (10, 0) and a scale of 20/24.
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / kGrid, side / kGrid);
    const QPen line(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    switch (icon) {
        case AlertIcon::warning: {
            QPainterPath path;
            path.setFillRule(Qt::OddEvenFill);
            path.addPolygon(QPolygonF({QPointF(12, 2.5), QPointF(22.5, 21), QPointF(1.5, 21)}));
            path.closeSubpath();
            addExclamation(path, 12, 9, 15, 2);
            painter.fillPath(path, color);
            break;
        }
        case AlertIcon::error: {
            QPainterPath path;
            path.setFillRule(Qt::OddEvenFill);
            path.addEllipse(QPointF(12, 12), 10, 10);
            addExclamation(path, 12, 6.5, 13.5, 2);
            painter.fillPath(path, color);
            break;
        }
        case AlertIcon::bell:
            painter.fillPath(bellPath(), color);
            paintBellEnds(painter, color);
            break;
        case AlertIcon::bellOutlined:
            painter.setPen(line);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(bellPath());
            paintBellEnds(painter, color);
            break;
        case AlertIcon::shield: {
            QPainterPath shield;
            shield.moveTo(12, 1.5);
            shield.lineTo(20.5, 5);
            shield.lineTo(20.5, 11);
            shield.cubicTo(20.5, 16.5, 16.8, 20.8, 12, 22.5);
            shield.cubicTo(7.2, 20.8, 3.5, 16.5, 3.5, 11);
            shield.lineTo(3.5, 5);
            shield.closeSubpath();
            painter.fillPath(shield, color);
            break;
        }
        case AlertIcon::close:
            painter.setPen(line);
            painter.drawLine(QPointF(6, 6), QPointF(18, 18));
            painter.drawLine(QPointF(18, 6), QPointF(6, 18));
            break;
        case AlertIcon::sweep:
            // A broom: the handle leaning in from the top right, the bristles at the bottom.
            painter.setPen(line);
            painter.drawLine(QPointF(19, 3), QPointF(13, 11));
            // drawPolygon strokes as well as fills, so the handle's pen has to go first.
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPolygon(
                QPolygonF({QPointF(9, 10), QPointF(16, 14), QPointF(13, 21), QPointF(3, 17)}));
            break;
        case AlertIcon::sparkle:
            painter.fillPath(sparklePath(QPointF(10, 14), 8), color);
            painter.fillPath(sparklePath(QPointF(18.5, 5.5), 3.6), color);
            painter.fillPath(sparklePath(QPointF(19.5, 17.5), 2.6), color);
            break;
    }
    // The cases break rather than return so that the caller's pen, brush and transform come back
    // here.
    painter.restore();
}

QIcon alertIcon(AlertIcon icon, const QColor& color, int size) {
    QIcon result;
    // The default size gives pixmaps of 24 and 48 pixels.
    for (int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintAlertIcon(painter, icon, QRectF(0, 0, size * scale, size * scale), color);
        // Painting ends before the pixmap is handed over, since a pixmap should not be copied
        // while a painter is active on it.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

}  // namespace kestrix
