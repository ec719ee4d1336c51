/*
 * Scales the logo resource down to a fixed set of sizes and gathers them into one icon.
 */
#include "shell/application_icon.h"

#include <QPixmap>

#include "core/app_logo.h"

namespace kestrix {

QIcon applicationIcon() {
    const QPixmap logo(QString::fromLatin1(AppLogo::kAsset));
    QIcon icon;
    // A logo that fails to load gives an empty icon, and scaling a null pixmap is avoided.
    if (logo.isNull()) return icon;
    for (const int size : {256, 48, 32, 16}) {
        // The sizes are bounding boxes: a 512 by 256 logo would give 256 by 128 for the first one.
        icon.addPixmap(logo.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return icon;
}

}  // namespace kestrix
