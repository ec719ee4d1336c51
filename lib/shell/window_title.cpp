#include "shell/window_title.h"

#include <QWidget>

namespace kestrix {

void initDesktopWindow(QWidget& window) { window.setWindowTitle(QString::fromUtf8(kProductTitle)); }

void setDesktopWindowVersion(QWidget& window, const QString& version) {
    window.setWindowTitle(QString::fromUtf8(kProductTitle) + QStringLiteral(" v") + version);
}

}  // namespace kestrix
