/*
 * Finds the outermost window above a widget and flips or clears the full-screen bit in its state,
 * leaving the other state bits alone.
 */
#include "core/desktop_fullscreen.h"

#include <QWidget>

namespace kestrix {

QWidget* desktopWindowOf(QWidget& context) {
    QWidget* window = context.window();
    // window() stops at a dialog, so the climb continues from the dialog's parent.
    while (window->parentWidget() != nullptr) {
        window = window->parentWidget()->window();
    }
    return window;
}

void toggleDesktopFullscreen(QWidget& context) {
    QWidget* window = desktopWindowOf(context);
    window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
}

void exitDesktopFullscreen(QWidget& context) {
    QWidget* window = desktopWindowOf(context);
    if (window->isFullScreen()) {
        window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
    }
}

}  // namespace kestrix
