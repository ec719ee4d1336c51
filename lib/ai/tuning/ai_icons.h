#pragma once

#include <QColor>
#include <QIcon>

namespace kestrix {

// The line icons of the AI tuning dialog, drawn in one colour.
enum class AiIcon {
    bookmarkOutline,
    bookmark,
    errorOutline,
    history,
    addPhoto,
    send,
    close,
    keyOff,
    settings,
    check,
    edit,
    undo,
    restore,  // back to an earlier value
    pencil,
    bin,
    warning,
    sparkle,
    arrowUp,
    arrowDown,
};

QIcon aiIcon(AiIcon icon, const QColor& color, int size = 18);

}  // namespace kestrix
