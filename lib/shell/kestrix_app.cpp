#include "shell/kestrix_app.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/fullscreen_shortcuts.h"
#include "shell/monitoring_root.h"
#include "shell/native_unavailable_page.h"
#include "shell/transport_startup.h"

namespace kestrix {

KestrixApp::KestrixApp(const TransportStartup& startup, QWidget* parent)
    : QWidget(parent), _navigator(new QStackedWidget) {
    setObjectName(QStringLiteral("kestrixApp"));
    _navigator->setObjectName(QStringLiteral("navigator"));
    if (const TransportUnavailable* unavailable = startup.unavailable()) {
        _home = new NativeUnavailablePage(unavailable->failure);
    } else {
        _home = new MonitoringRoot;
    }
    _navigator->addWidget(_home);

    auto* keys = new FullscreenShortcuts(_navigator, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(keys);
}

}  // namespace kestrix
