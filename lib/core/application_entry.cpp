#include "core/application_entry.h"

#include <QPalette>
#include <QStackedWidget>

namespace kestrix {

QWidget* createApplicationView(QWidget& window, const QStringList& arguments) {
    Q_UNUSED(window);
    Q_UNUSED(arguments);
    // The page host of the window; the start-up page and the roots are pushed onto it.
    auto* pages = new QStackedWidget;
    pages->setObjectName("pageHost");
    pages->setAutoFillBackground(true);
    QPalette palette = pages->palette();
    palette.setColor(QPalette::Window, QColor(0x0B, 0x12, 0x1A));
    pages->setPalette(palette);
    return pages;
}

}  // namespace kestrix
