/*
 * Builds the root widget around a stack of pages and picks the home page by whether the native
 * transport is available. Base maps and updates are optional: each holder is taken from the
 * registry only when registered, started here and closed in the destructor. Messages from the
 * update prompt are routed to whichever page can show them.
 */
#include "shell/kestrix_app.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/fullscreen_shortcuts.h"
#include "core/page_stack.h"
#include "flight_view/map_page.h"
#include "settings/settings_page.h"
#include "update/update_bloc.h"
#include "update/update_prompt.h"
#include "core/service_registry.h"
#include "maps/basemap_bloc.h"
#include "shell/monitoring_root.h"
#include "shell/native_unavailable_page.h"
#include "shell/transport_startup.h"

namespace kestrix {

KestrixApp::KestrixApp(const TransportStartup& startup, QWidget* parent)
    : QWidget(parent), _navigator(new QStackedWidget) {
    setObjectName(QStringLiteral("kestrixApp"));
    // Taken before the home page is built, because the monitoring root receives this pointer;
    // without a registration it gets null.
    if (sl().isRegistered<BasemapBloc>()) {
        _basemap = sl().get<BasemapBloc>();
        _basemap->add(BasemapStarted{});
    }
    _navigator->setObjectName(QStringLiteral("navigator"));
    markPageStack(_navigator);
    // A null result means the transport opened. Otherwise the failure goes to the page that
    // explains it, and no monitoring root is created.
    if (const TransportUnavailable* unavailable = startup.unavailable()) {
        _home = new NativeUnavailablePage(unavailable->failure);
    } else {
        _home = new MonitoringRoot(_basemap);
    }
    _navigator->addWidget(_home);

    if (sl().isRegistered<UpdateBloc>()) {
        _update = sl().get<UpdateBloc>();
        // Built before the check is requested below, so the prompt is already in place when the
        // first update state arrives.
        new UpdatePrompt(
            _update, this, [this](const QString& text) { showMessage(text); },
            [this] {
                // Read at the time of the call, since setExitForInstaller runs after this
                // constructor. Until it is set, the request does nothing.
                if (_exitForInstaller) _exitForInstaller();
            },
            this);
        _update->add(UpdateCheckRequested{true});
    }

    // The shortcuts widget wraps the navigator and is the one item in the layout, so the keys
    // cover every page in the stack.
    auto* keys = new FullscreenShortcuts(_navigator, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(keys);
}

KestrixApp::~KestrixApp() {
    // The pages keep their own references; closing ends the state stream they listen to.
    if (_basemap) _basemap->close();
    if (_update) _update->close();
}

void KestrixApp::showMessage(const QString& text) {
    // The settings page is asked first because it can lie over the map page, which still exists
    // beneath it. The map page is found anywhere below this widget, so it gets the text even when
    // another page is on top; with neither page, the text is dropped.
    if (auto* settings = qobject_cast<SettingsPage*>(_navigator->currentWidget())) {
        settings->showMessage(text);
    } else if (auto* page = findChild<MapPage*>()) {
        page->snack(text);
    }
}

}  // namespace kestrix
