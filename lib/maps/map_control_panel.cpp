/*
 * Paints a translucent rounded background with a thin light outline, over which child controls
 * appear.
 */
#include "maps/map_control_panel.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrix {

MapControlPanel::MapControlPanel(QWidget* parent) : QWidget(parent) {}

void MapControlPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel outline inside the widget: at the left edge it covers
    // x from 0 to 1.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, QColor(16, 19, 26, 200));
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.drawPath(path);
}

}  // namespace kestrix
