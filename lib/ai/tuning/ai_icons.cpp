/*
 * Draws each icon as vector strokes on a 24-unit square and returns it as a QIcon holding two
 * pixel densities. aiIcon() calls render() once per density; render() prepares a transparent
 * pixmap, scales the painter to the 24-unit square and lets paint() draw the shape. The colour is
 * baked into the pixmaps, so another colour needs a new icon.
 */
#include "ai/tuning/ai_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "telemetry/alert_icons.h"

namespace kestrix {

namespace {

// Draws on a 24-unit square.
void paint(QPainter& p, AiIcon icon, const QColor& color) {
    // The width is in the same 24 units and shrinks with the icon: at size 18 the line is 1.5
    // wide.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    switch (icon) {
        case AiIcon::bookmark:
        case AiIcon::bookmarkOutline:
            path.moveTo(6, 3);
            path.lineTo(18, 3);
            path.lineTo(18, 21);
            path.lineTo(12, 16);
            path.lineTo(6, 21);
            path.closeSubpath();
            // The two bookmarks share one outline; only this one gets a brush and is filled.
            if (icon == AiIcon::bookmark) p.setBrush(color);
            p.drawPath(path);
            break;
        case AiIcon::errorOutline:
            p.drawEllipse(QRectF(3, 3, 18, 18));
            p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
            // The round cap turns this single point into a dot as wide as the pen.
            p.drawPoint(QPointF(12, 16.5));
            break;
        case AiIcon::history:
            // Angles are in sixteenths of a degree, from three o'clock, and a negative span runs
            // clockwise. This arc goes from 200° over the top and right to -90°, the bottom, and
            // leaves a gap at the lower left; the last two lines form the arrowhead near its
            // start.
            p.drawArc(QRectF(3, 3, 18, 18), 200 * 16, -290 * 16);
            p.drawLine(QPointF(12, 7.5), QPointF(12, 12));
            p.drawLine(QPointF(12, 12), QPointF(15, 14));
            p.drawLine(QPointF(3.5, 9), QPointF(3.6, 13.5));
            p.drawLine(QPointF(3.6, 13.5), QPointF(7.5, 12));
            break;
        case AiIcon::addPhoto:
            p.drawRoundedRect(QRectF(3, 6, 15, 14), 2, 2);
            p.drawEllipse(QRectF(7.5, 10, 6, 6));
            p.drawLine(QPointF(19.5, 2.5), QPointF(19.5, 8.5));
            p.drawLine(QPointF(16.5, 5.5), QPointF(22.5, 5.5));
            break;
        case AiIcon::send:
            path.moveTo(3, 4);
            path.lineTo(21, 12);
            path.lineTo(3, 20);
            path.lineTo(6, 12);
            path.closeSubpath();
            p.setBrush(color);
            p.drawPath(path);
            break;
        case AiIcon::close:
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
            break;
        case AiIcon::keyOff:
            p.drawEllipse(QRectF(3, 8, 8, 8));
            p.drawLine(QPointF(11, 12), QPointF(21, 12));
            p.drawLine(QPointF(18, 12), QPointF(18, 15.5));
            p.drawLine(QPointF(3, 3), QPointF(21, 21));
            break;
        case AiIcon::settings:
            p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
            for (int i = 0; i < 8; ++i) {
                // Each tooth is drawn straight up, from radius 6.5 to 9.5, after turning the
                // square about its centre. Without save and restore the moves and turns would add
                // up from tooth to tooth.
                p.save();
                p.translate(12, 12);
                p.rotate(i * 45);
                p.drawLine(QPointF(0, -6.5), QPointF(0, -9.5));
                p.restore();
            }
            break;
        case AiIcon::check:
            p.drawLine(QPointF(4.5, 12.5), QPointF(9.5, 17.5));
            p.drawLine(QPointF(9.5, 17.5), QPointF(19.5, 6.5));
            break;
        case AiIcon::edit:
        case AiIcon::pencil:
            path.moveTo(4, 20);
            path.lineTo(5, 15.5);
            path.lineTo(16, 4.5);
            path.lineTo(19.5, 8);
            path.lineTo(8.5, 19);
            path.closeSubpath();
            p.drawPath(path);
            break;
        case AiIcon::undo:
            // Starts at the top centre, where the straight line to the arrowhead joins it, and
            // runs clockwise 200° to just past the bottom.
            p.drawArc(QRectF(5, 7, 15, 12), 90 * 16, -200 * 16);
            p.drawLine(QPointF(12.5, 7), QPointF(5, 7));
            p.drawLine(QPointF(5, 7), QPointF(8.5, 3.5));
            p.drawLine(QPointF(5, 7), QPointF(8.5, 10.5));
            break;
        case AiIcon::restore:
            // Runs clockwise 300° from 160° to -140°, leaving a 60° gap on the left.
            p.drawArc(QRectF(4, 4, 16, 16), 160 * 16, -300 * 16);
            p.drawLine(QPointF(12, 8), QPointF(12, 12));
            p.drawLine(QPointF(12, 12), QPointF(14.5, 14.5));
            p.drawLine(QPointF(4.5, 8), QPointF(4.5, 12.5));
            break;
        case AiIcon::bin:
            p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
            p.drawLine(QPointF(9.5, 6.5), QPointF(10, 3.5));
            p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
            p.drawLine(QPointF(14, 3.5), QPointF(14.5, 6.5));
            // Left open at the top, where the lid line already runs.
            path.moveTo(6, 6.5);
            path.lineTo(7, 20.5);
            path.lineTo(17, 20.5);
            path.lineTo(18, 6.5);
            p.drawPath(path);
            break;
        case AiIcon::warning:
            paintAlertIcon(p, AlertIcon::warning, QRectF(0, 0, 24, 24), color);
            break;
        case AiIcon::sparkle:
            paintAlertIcon(p, AlertIcon::sparkle, QRectF(0, 0, 24, 24), color);
            break;
        case AiIcon::arrowUp:
            p.drawLine(QPointF(6, 15), QPointF(12, 9));
            p.drawLine(QPointF(12, 9), QPointF(18, 15));
            break;
        case AiIcon::arrowDown:
            p.drawLine(QPointF(6, 9), QPointF(12, 15));
            p.drawLine(QPointF(12, 15), QPointF(18, 9));
            break;
    }
}

QPixmap render(AiIcon icon, const QColor& color, int size, qreal ratio) {
    // Size 18 at ratio 2 gives 36×36 real pixels. The ratio is set before the painter begins, so
    // drawing stays in 18 logical units and the scale below is 18/24 = 0.75 for both densities.
    // The fill is needed because a new pixmap's content is undefined.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    paint(painter, icon, color);
    return pixmap;
}

}  // namespace

QIcon aiIcon(AiIcon icon, const QColor& color, int size) {
    // QIcon picks the pixmap that suits the screen, so the icon stays sharp at double density.
    QIcon out;
    out.addPixmap(render(icon, color, size, 1.0));
    out.addPixmap(render(icon, color, size, 2.0));
    return out;
}

}  // namespace kestrix
