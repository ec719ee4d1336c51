#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace kestrix {

// The small line icons of the mission sidebar, each drawn to fill the given square.
enum class MissionSidebarIcon { chevronRight, chevronDown, bin, gear, camera, sliders };

void paintMissionSidebarIcon(QPainter& painter, MissionSidebarIcon icon, const QRectF& box, const QColor& color);

}  // namespace kestrix
