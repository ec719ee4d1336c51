#include "shell/kestrix_app.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/fullscreen_shortcuts.h"
#include "core/page_stack.h"
#include "core/service_registry.h"
#include "maps/basemap_bloc.h"
#include "shell/monitoring_root.h"
#include "shell/native_unavailable_page.h"
#include "shell/transport_startup.h"

namespace kestrix {

KestrixApp::KestrixApp(const TransportStartup& startup, QWidget* parent)
    : QWidget(parent), _navigator(new QStackedWidget) {
    setObjectName(QStringLiteral("kestrixApp"));
    if (sl().isRegistered<BasemapBloc>()) {
        _basemap = sl().get<BasemapBloc>();
        _basemap->add(BasemapStarted{});
    }
    _navigator->setObjectName(QStringLiteral("navigator"));
    markPageStack(_navigator);
    if (const TransportUnavailable* unavailable = startup.unavailable()) {
        _home = new NativeUnavailablePage(unavailable->failure);
    } else {
        _home = new MonitoringRoot(_basemap);
    }
    _navigator->addWidget(_home);

    auto* keys = new FullscreenShortcuts(_navigator, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(keys);
}

KestrixApp::~KestrixApp() {
    // The pages keep their own references; closing ends the state stream they listen to.
    if (_basemap) _basemap->close();
}

}  // namespace kestrix
