#pragma once

#include <QColor>

#include "core/color_opacity.h"

namespace kestrix::status_colors {

// Colours that carry meaning on the vehicle screens.
inline constexpr QRgb kRed = 0xFFE53935;          // lost, failed, beyond a limit, failsafe
inline constexpr QRgb kPinkRed = 0xFFFF3860;      // error, armed, not ready, selection
inline constexpr QRgb kAmber = 0xFFFFB300;        // warning, degraded, stale, waiting
inline constexpr QRgb kGreen = 0xFF4CAF50;        // healthy, ready
inline constexpr QRgb kCyan = 0xFF00D4FF;         // information, accent, openable control
inline constexpr QRgb kGrey = 0xFF757575;         // no data for a status item
inline constexpr QRgb kMuted = 0xFF8BAFC9;        // muted text, missing value, unusable control
inline constexpr QRgb kYellow = 0xFFFFE000;       // the current value, heading
inline constexpr QRgb kBrightGreen = 0xFF39FF14;  // speeds and coordinates
inline constexpr QRgb kOrange = 0xFFFF8C00;       // current
inline constexpr QRgb kViolet = 0xFFB388FF;       // distance to the next waypoint
inline constexpr QRgb kWhite = 0xFFFFFFFF;

// Surfaces of the flight view.
inline constexpr QRgb kPanel = 0xFF161B24;
inline constexpr QRgb kPanelBorder = 0xFF1E2A3A;
inline constexpr QRgb kPage = 0xFF10131A;

inline QColor color(QRgb rgb) { return QColor::fromRgba(rgb); }

using kestrix::withOpacity;

}  // namespace kestrix::status_colors
