/*
 * Holds the colours the chart painter uses for its two lines, grid and text.
 */
#pragma once

#include <QColor>

namespace kestrix::tuning_chart_colors {

inline const QColor response{0x1E, 0xC0, 0x3C};
inline const QColor setpoint{0xE5, 0x39, 0x35};
inline const QColor grid{0x44, 0x44, 0x44};
inline const QColor text{0xE6, 0xE6, 0xE6};

}  // namespace kestrix::tuning_chart_colors
