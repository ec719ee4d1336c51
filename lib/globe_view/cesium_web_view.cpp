/*
 * Puts the globe page into a widget and ties it to the scene. With a server address the
 * constructor builds the view and page, attaches the page to the scene and then loads it; without
 * one it just reports the failure. When the renderer dies, the scene is bound anew and the page
 * reloaded. The event filter keeps zoom input from the page.
 */
#include "globe_view/cesium_web_view.h"

#include <QChildEvent>
#include <QNativeGestureEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include "maps/cesium_asset_server.h"
#include "globe_view/cesium_web_page.h"
#include "maps/cesium_web_view_map_scene.h"

namespace kestrix {

CesiumWebView::CesiumWebView(CesiumWebViewMapScene& scene, CesiumAssetServer& server, QWidget* parent)
    : QWidget(parent), _scene(scene), _address(server.ensureStarted()) {
    setObjectName(QStringLiteral("cesium-web-view"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!_address) {
        const QString error = _address.error();
        // Deferred to the event loop, so the scene hears of it after construction; the timer is
        // dropped if this widget dies first. The view and page stay null.
        QTimer::singleShot(0, this, [this, error] { pageLoadFailed(error); });
        return;
    }
    _view = new QWebEngineView(this);
    _view->setContextMenuPolicy(Qt::NoContextMenu);
    // The engine's input widget comes and goes with the renderer; each one is watched.
    _view->installEventFilter(this);
    _page = new CesiumWebPage(*_address, _view);
    _view->setPage(_page);
    layout->addWidget(_view);
    // Bound before setUrl, so the scene is in place when the page starts to load.
    _scene.attach(_page);
    connect(_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        // Only the main frame's loading is reported here; sub-resource errors never arrive.
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) pageLoadFailed(info.errorString());
    });
    connect(_page, &QWebEnginePage::renderProcessTerminated, this, [this] { rendererGone(); });
    _view->setUrl(*_address);
}

CesiumWebView::~CesiumWebView() {
    // Another view may have attached its own page by now; that binding must survive.
    if (_page != nullptr && _scene.controller() == _page) _scene.detach();
}

bool CesiumWebView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded:
            // The child may be only partly constructed at this point, so it is handled as a plain
            // QObject.
            if (watched == _view) static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
            break;
        case QEvent::Wheel:
            // Ctrl+wheel would zoom the page; the globe has no use for it either.
            if (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier) return true;
            break;
        case QEvent::NativeGesture:
            if (static_cast<QNativeGestureEvent*>(event)->gestureType() == Qt::ZoomNativeGesture) return true;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void CesiumWebView::pageLoadFailed(const QString& description) {
    // The flag is not reset by a reload, so a later failure in the same widget stays unreported.
    if (_loadFailureReported) return;
    _loadFailureReported = true;
    _scene.reportPageLoadFailed(description);
}

void CesiumWebView::rendererGone() {
    // Detaching first makes the scene bind the same page afresh, since the page's contents went
    // with the renderer.
    _scene.detach();
    _scene.attach(_page);
    // Reloads from the event loop, not from within the termination signal, and not at all if the
    // view is gone by then.
    QTimer::singleShot(0, _view, [view = QPointer<QWebEngineView>(_view)] {
        if (view) view->reload();
    });
}

}  // namespace kestrix
