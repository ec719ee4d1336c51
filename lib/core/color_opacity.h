#pragma once

#include <QColor>

namespace kestrix {

// A colour at a share (0..1) of full opacity.
inline QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

inline QColor withOpacity(QRgb rgb, double opacity) { return withOpacity(QColor::fromRgba(rgb), opacity); }

}  // namespace kestrix
