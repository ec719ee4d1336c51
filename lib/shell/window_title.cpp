/*
 * Writes the window's title and icon; setting the version replaces the whole title, so "1.2.0"
 * gives the product title plus " v1.2.0".
 */
#include "shell/window_title.h"

#include <QWidget>

#include "shell/application_icon.h"

namespace kestrix {

void initDesktopWindow(QWidget& window) {
    window.setWindowTitle(QString::fromUtf8(kProductTitle));
    window.setWindowIcon(applicationIcon());
}

void setDesktopWindowVersion(QWidget& window, const QString& version) {
    window.setWindowTitle(QString::fromUtf8(kProductTitle) + QStringLiteral(" v") + version);
}

}  // namespace kestrix
