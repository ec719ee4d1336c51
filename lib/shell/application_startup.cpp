/*
 * Takes the window from the start-up page to the running root. It waits until the page is visible,
 * builds the services, then connects the title, the close request and the installer hand-off to
 * them before it swaps the pages. The window and the page host are weak pointers, because either
 * can be destroyed while the coroutine waits.
 */
#include "shell/application_startup.h"

#include <QLoggingCategory>
#include <chrono>
#include <exception>
#include <memory>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include "core/service_registry.h"
#include "shell/app_version_info.h"
#include "shell/application_shutdown.h"
#include "shell/exit_request_filter.h"
#include "shell/kestrix_app.h"
#include "shell/monitoring_root.h"
#include "shell/service_init.h"
#include "shell/startup_page.h"
#include "shell/window_title.h"

namespace kestrix {

namespace {
Q_LOGGING_CATEGORY(lcStartup, "shell.startup")
}

QCoro::Task<void> startApplication(QPointer<QWidget> window, QPointer<QStackedWidget> pageHost,
                                   TransportOpener open, ApplicationShutdown* shutdown) {
    // Null when the host is gone or shows another page; the wait for the first show is then
    // skipped.
    QPointer<StartupPage> startupPage =
        pageHost ? qobject_cast<StartupPage*>(pageHost->currentWidget()) : nullptr;
    // The visibility check comes first: for a page already on screen, waiting for firstShown could
    // miss the signal and never resume.
    if (startupPage && !startupPage->isVisible()) {
        co_await qCoro(startupPage.data(), &StartupPage::firstShown);
    }
    // One turn of the event loop, so the start-up page's first frame is drawn before the work.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));

    try {
        QCoro::Task<void> initialising = init(std::move(open));
        co_await initialising;
        // Checked again after the wait, since the code below dereferences both pointers.
        if (!window || !pageHost) {
            co_return;
        }
        setDesktopWindowVersion(*window, sl().get<AppVersionInfo>()->version);
        // Not leaked: the filter makes itself a child of the window and is deleted with it.
        new ExitRequestFilter(*window, *shutdown);

        auto* app = new KestrixApp(*sl().get<TransportStartup>());
        // The cast fails when the home page is the one for an unavailable core, and the shutdown
        // then has no root to release.
        if (auto* root = qobject_cast<MonitoringRoot*>(app->homePage())) {
            // The weak pointer keeps the shutdown from being handed a dangling root if the
            // window's widgets are destroyed first.
            shutdown->setReleaseRoot(
                [root = QPointer<MonitoringRoot>(root)] { return MonitoringRoot::release(root); });
        }
        app->setExitForInstaller([shutdown] { shutdown->exitForInstaller(); });
        pageHost->addWidget(app);
        // The new page becomes current before the old one is deleted, so the host does not pass
        // through an empty state.
        pageHost->setCurrentWidget(app);
        delete startupPage.data();
    } catch (const std::exception& error) {
        // Start-up stops here, with the start-up page still on screen.
        qCCritical(lcStartup).noquote() << "start-up failed:" << error.what();
    }
}

}  // namespace kestrix
