#include "core/application_entry.h"

#include <QApplication>
#include <QStackedWidget>

#include "core/app_fonts.h"
#include "core/app_theme.h"

namespace kestrix {

QWidget* createApplicationView(QWidget& window, const QStringList& arguments) {
    Q_UNUSED(window);
    Q_UNUSED(arguments);
    if (auto* application = qobject_cast<QApplication*>(QApplication::instance())) {
        registerApplicationFonts();
        AppTheme::applyDark(*application);
    }
    // The page host of the window; the start-up page and the roots are pushed onto it.
    auto* pages = new QStackedWidget;
    pages->setObjectName("pageHost");
    return pages;
}

}  // namespace kestrix
