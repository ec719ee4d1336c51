#pragma once

#include <QColor>

#include "vehicle_setup/core/editable_field.h"

namespace kestrix::setup_colors {

// Fixed colours of the setup and tuning pages, by meaning: done or healthy, waiting or pending,
// failed or dangerous, progress and buttons, secondary text, normal text.
inline constexpr QRgb kGreen = 0xFF00E04B;
inline constexpr QRgb kAmber = 0xFFFFB300;
inline constexpr QRgb kRed = 0xFFE53935;
inline constexpr QRgb kBlue = 0xFF1E9BE9;
inline constexpr QRgb kGrey = 0xFF9A9A9A;
inline constexpr QRgb kLight = 0xFFE6E6E6;

// The marks of a field.
inline constexpr QRgb kPending = kAmber;
inline constexpr QRgb kWriting = kBlue;
inline constexpr QRgb kFailed = kRed;
inline constexpr QRgb kMuted = kGrey;

// The border colour of a mark; invalid for none.
inline QColor markColor(FieldMark mark) {
    switch (mark) {
        case FieldMark::pending: return QColor::fromRgba(kPending);
        case FieldMark::writing: return QColor::fromRgba(kWriting);
        case FieldMark::failed: return QColor::fromRgba(kFailed);
        case FieldMark::none: break;
    }
    return {};
}

}  // namespace kestrix::setup_colors
