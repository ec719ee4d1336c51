#include "shell/application_entry.h"

#include <QApplication>
#include <QLocale>
#include <QStackedWidget>

#include "core/app_fonts.h"
#include "core/app_theme.h"
#include "core/qt_translations.h"
#include "native/mavlink_transport.h"
#include "shell/application_shutdown.h"
#include "shell/application_startup.h"
#include "shell/startup_page.h"
#include "shell/window_title.h"

namespace kestrix {

namespace {

// The one shutdown of the process, shared by the window's close and the installer hand-off.
ApplicationShutdown& processShutdown() {
    static ApplicationShutdown shutdown;
    return shutdown;
}

}  // namespace

QWidget* createApplicationView(QWidget& window, const QStringList& arguments) {
    return createApplicationView(window, arguments, processShutdown());
}

QWidget* createApplicationView(QWidget& window, const QStringList& arguments, ApplicationShutdown& shutdown) {
    Q_UNUSED(arguments);
    if (auto* application = qobject_cast<QApplication*>(QApplication::instance())) {
        registerApplicationFonts();
        AppTheme::applyDark(*application);
        installQtTranslations();
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    initDesktopWindow(window);

    // The page host of the window: the start-up page first, the running root once the services
    // are built.
    auto* pages = new QStackedWidget;
    pages->setObjectName("pageHost");
    pages->addWidget(new StartupPage);
    startApplication(&window, pages, &MavlinkTransport::open, &shutdown);
    return pages;
}

}  // namespace kestrix
