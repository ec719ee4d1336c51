#include "maps/lazy_globe_view_host.h"

#include <QDebug>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <dlfcn.h>

#include "core/shared_gl_contexts.h"
#include "maps/cesium_web_view_map_scene.h"

namespace kestrix {

LazyGlobeViewHost::LazyGlobeViewHost(CesiumWebViewMapScene& scene, CesiumAssetServer& server, QString library)
    : _scene(scene), _server(server), _library(std::move(library)) {}

LazyGlobeViewHost::~LazyGlobeViewHost() = default;

void LazyGlobeViewHost::load() {
    // The engine checks the shared contexts as it loads.
    ensureSharedOpenGLContexts();
    // Opened from this library, so a bare name is looked up beside it; never closed, since the
    // engine cannot be unloaded.
    void* handle = dlopen(_library.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Read only once, because dlerror clears its message when called.
        const char* error = dlerror();
        _loadError = QString::fromUtf8(error != nullptr ? error : "unknown error");
        return;
    }
    auto entry = reinterpret_cast<Entry>(dlsym(handle, kEntry));
    if (entry == nullptr) {
        _loadError = _library + QStringLiteral(" has no ") + QString::fromLatin1(kEntry);
        return;
    }
    _host.reset(entry(&_scene, &_server));
}

QWidget* LazyGlobeViewHost::build(QWidget* parent) {
    if (!_host && !_loadError) load();
    if (_host) return _host->build(parent);

    qWarning().noquote() << "[cesium] the globe view cannot be loaded:" << *_loadError;
    auto* empty = new QWidget(parent);
    // The same name and black background as the real globe widget, so both look alike and are
    // found alike.
    empty->setObjectName(QStringLiteral("cesium-web-view"));
    empty->setAutoFillBackground(true);
    QPalette black = empty->palette();
    black.setColor(QPalette::Window, Qt::black);
    empty->setPalette(black);
    // Runs after build has returned, once for each empty view, and is dropped if that view is
    // deleted first.
    QTimer::singleShot(0, empty, [this, error = *_loadError] { _scene.reportPageLoadFailed(error); });
    return empty;
}

}  // namespace kestrix
