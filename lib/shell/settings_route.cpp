/*
 * Opens the settings page and waits for it to close, reporting whether it was saved. What the page
 * needs from the application is found by walking up the parents from the anchor. The opener class
 * does the same walk for the base map and then forwards.
 */
#include "shell/settings_route.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

#include "core/page_stack.h"
#include "core/service_registry.h"
#include "settings/settings_page.h"
#include "shell/app_version_info.h"
#include "shell/kestrix_app.h"
#include "update/update_bloc.h"

namespace kestrix {

QCoro::Task<bool> openSettingsPage(QWidget* anchor, std::shared_ptr<BasemapHolder> basemap) {
    SettingsPageContext context;
    context.basemap = std::move(basemap);
    if (sl().isRegistered<AppVersionInfo>()) context.currentVersion = sl().get<AppVersionInfo>()->version;
    std::shared_ptr<UpdateBloc> update;
    // Without an application root above the anchor, `update` stays null and the page gets no
    // update check.
    for (QWidget* w = anchor; w && !update; w = w->parentWidget()) {
        if (auto* app = qobject_cast<KestrixApp*>(w)) update = app->updateBloc();
    }
    if (update) context.checkForUpdate = [update] { update->add(UpdateCheckRequested{false}); };
    QPointer<SettingsPage> page = new SettingsPage(sl().get<SettingsBloc>(), std::move(context));
    Subscription checking;
    if (update) {
        // Set by hand first, so a check already running when the page opens is shown.
        page->setUpdateChecking(update->state().status == UpdateStatus::checking);
        checking = update->stream().listen([page](const UpdateState& state) {
            if (page) page->setUpdateChecking(state.status == UpdateStatus::checking);
        });
    }
    pushPage(anchor, page);
    co_await qCoro(page.data(), &SettingsPage::finished);
    // A page destroyed without being closed normally counts as not saved.
    if (!page) co_return false;
    const bool saved = page->saved();
    page->deleteLater();
    co_return saved;
}

// Not a coroutine itself: it passes on the task. The base map stays null when no application root
// is found.
QCoro::Task<bool> ShellSettingsPageOpener::open(QWidget* anchor) {
    std::shared_ptr<BasemapHolder> basemap;
    for (QWidget* w = anchor; w; w = w->parentWidget()) {
        if (auto* app = qobject_cast<KestrixApp*>(w)) {
            basemap = app->basemapBloc();
            break;
        }
    }
    return openSettingsPage(anchor, std::move(basemap));
}

}  // namespace kestrix
