/*
 * Draws the sidebar's icons as strokes on a grid of 24 by 24 units with its origin in the middle.
 * The painter is moved and scaled so that this grid fits the given box, then the chosen shape is
 * drawn with fixed coordinates.
 */
#include "mission/mission_sidebar_icons.h"

#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace kestrix {

void paintMissionSidebarIcon(QPainter& painter, MissionSidebarIcon icon, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side counts, so an icon in an oblong box stays undistorted and centred. A box of
    // 30 by 18 gives 18 and a scale of 0.75.
    const double s = std::min(box.width(), box.height());
    painter.translate(box.center());
    painter.scale(s / 24.0, s / 24.0);
    // The width is in grid units and scales too: 1.5 pixels in an 18 pixel box. Shapes must leave
    // room for half of it; the camera body reaches 10, plus 1 for the stroke, within the 12
    // available.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
        case MissionSidebarIcon::chevronRight:
            painter.drawPolyline(QPolygonF({QPointF(-3, -6), QPointF(3, 0), QPointF(-3, 6)}));
            break;
        case MissionSidebarIcon::chevronDown:
            painter.drawPolyline(QPolygonF({QPointF(-6, -3), QPointF(0, 3), QPointF(6, -3)}));
            break;
        case MissionSidebarIcon::bin:
            painter.drawLine(QPointF(-8, -6), QPointF(8, -6));
            painter.drawPolyline(QPolygonF({QPointF(-3, -6), QPointF(-3, -9), QPointF(3, -9), QPointF(3, -6)}));
            painter.drawRoundedRect(QRectF(-6, -6, 12, 15), 1.5, 1.5);
            painter.drawLine(QPointF(-2, -2), QPointF(-2, 5));
            painter.drawLine(QPointF(2, -2), QPointF(2, 5));
            break;
        case MissionSidebarIcon::gear: {
            // Eight teeth, 45 degrees apart, run from the rim at 6.5 out to 9.5. For i = 2 the
            // tooth goes from (0, 6.5) to (0, 9.5), which is downwards.
            for (int i = 0; i < 8; ++i) {
                const double a = i * std::numbers::pi / 4;
                painter.drawLine(QPointF(6.5 * std::cos(a), 6.5 * std::sin(a)),
                                 QPointF(9.5 * std::cos(a), 9.5 * std::sin(a)));
            }
            painter.drawEllipse(QPointF(0, 0), 6.5, 6.5);
            painter.drawEllipse(QPointF(0, 0), 2.5, 2.5);
            break;
        }
        case MissionSidebarIcon::camera:
            painter.drawRoundedRect(QRectF(-10, -6, 20, 15), 2, 2);
            painter.drawPolyline(QPolygonF({QPointF(-5, -6), QPointF(-3, -9), QPointF(3, -9), QPointF(5, -6)}));
            painter.drawEllipse(QPointF(0, 1.5), 4, 4);
            break;
        case MissionSidebarIcon::sliders:
            for (int i = 0; i < 3; ++i) {
                // The lines lie at -6, 0 and 6, with the knobs at -4, 4 and -4.
                const double y = -6 + i * 6;
                painter.drawLine(QPointF(-9, y), QPointF(9, y));
                const double knob = (i == 1) ? 4 : -4;
                painter.setBrush(color);
                painter.drawEllipse(QPointF(knob, y), 2.2, 2.2);
                painter.setBrush(Qt::NoBrush);
            }
            break;
    }
    // Gives the caller its own coordinates, pen and brush back, which RowTabBar needs as it draws
    // three icons with one painter.
    painter.restore();
}

}  // namespace kestrix
