#pragma once

#include <QColor>

#include "vehicle_setup/core/editable_field.h"

namespace kestrix::setup_colors {

// Fixed colours of the setup page.
inline constexpr QRgb kPending = 0xFFFFB300;
inline constexpr QRgb kWriting = 0xFF1E9BE9;
inline constexpr QRgb kFailed = 0xFFE53935;
inline constexpr QRgb kMuted = 0xFF9A9A9A;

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
