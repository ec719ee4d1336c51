/*
 * Draws the settings page's icons in code, without image files. settingsIcon prepares a
 * transparent pixmap and a pen per scale, and draw strokes the chosen shape in a fixed 24 by 24
 * coordinate space, so one set of coordinates serves both sizes.
 */
#include "settings/settings_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kestrix {

namespace {

void draw(QPainter& p, SettingsIcon icon) {
    switch (icon) {
        case SettingsIcon::save:
            p.drawRoundedRect(QRectF(5, 5, 14, 14), 1.5, 1.5);
            p.drawRect(QRectF(8, 5, 8, 5));
            p.drawEllipse(QPointF(12, 14.5), 2, 2);
            break;
        case SettingsIcon::add:
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            break;
        case SettingsIcon::edit:
            p.drawPolygon(QPolygonF({QPointF(5, 19), QPointF(6, 15), QPointF(16, 5), QPointF(19, 8),
                                     QPointF(9, 18)}));
            break;
        case SettingsIcon::remove:
            p.drawLine(QPointF(5, 7), QPointF(19, 7));
            p.drawLine(QPointF(10, 7), QPointF(10, 5));
            p.drawLine(QPointF(10, 5), QPointF(14, 5));
            p.drawLine(QPointF(14, 5), QPointF(14, 7));
            p.drawPolyline(QPolygonF({QPointF(7, 7), QPointF(8, 19), QPointF(16, 19), QPointF(17, 7)}));
            break;
        case SettingsIcon::update: {
            QPainterPath arc;
            // Angles run counter-clockwise from three o'clock: starting at 60 and sweeping 280
            // ends at 340, which leaves a gap of 80 degrees. Without arcMoveTo, arcTo would first
            // draw a line from the origin.
            arc.arcMoveTo(QRectF(5, 5, 14, 14), 60);
            arc.arcTo(QRectF(5, 5, 14, 14), 60, 280);
            p.drawPath(arc);
            p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(16, 7.5), QPointF(12.5, 8.5)}));
            break;
        }
    }
}

}  // namespace

QIcon settingsIcon(SettingsIcon icon, const QColor& color) {
    QIcon result;
    for (int scale : {1, 2}) {
        QPixmap pixmap(24 * scale, 24 * scale);
        // A new QPixmap holds undefined pixels until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scales the pen as well: 1.8 units become 3.6 pixels in the 48 pixel pixmap.
        painter.scale(scale, scale);
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        draw(painter, icon);
        // Painting must be over before the pixmap is handed to the icon.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

}  // namespace kestrix
