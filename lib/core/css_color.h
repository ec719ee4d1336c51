#pragma once

#include <QColor>
#include <QString>

namespace kestrix {

// A colour for a style sheet, alpha included.
inline QString cssRgba(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

}  // namespace kestrix
