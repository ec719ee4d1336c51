#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace kestrix {

// The pictograms of the alert, message and arming screens, drawn with the painter on a
// 24 × 24 grid like their Material originals.
enum class AlertIcon {
    warning,
    error,
    bell,
    bellOutlined,
    shield,
    close,
    sweep,
    sparkle,
};

// Draws the icon into the square centred in `box` whose side is the smaller of its sides.
void paintAlertIcon(QPainter& painter, AlertIcon icon, const QRectF& box, const QColor& color);
// The icon as a QIcon for buttons, sharp at 1× and 2×.
QIcon alertIcon(AlertIcon icon, const QColor& color, int size = 24);

}  // namespace kestrix
