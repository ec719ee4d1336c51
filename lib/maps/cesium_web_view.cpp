/*
 * Shows the globe page in a widget and connects it to the scene. The constructor gets the page
 * address from the asset server, attaches the page to the scene and only then starts loading. A
 * failed load is passed to the scene once, and a lost renderer leads to a fresh attach and a
 * reload.
 */
#include "maps/cesium_web_view.h"

#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include "maps/cesium_asset_server.h"
#include "maps/cesium_web_page.h"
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
        // Reported from the event loop, after the constructor has returned; the call is dropped if
        // this widget is deleted first.
        QTimer::singleShot(0, this, [this, error] { pageLoadFailed(error); });
        return;
    }
    _view = new QWebEngineView(this);
    _view->setContextMenuPolicy(Qt::NoContextMenu);
    _page = new CesiumWebPage(*_address, _view);
    _view->setPage(_page);
    layout->addWidget(_view);
    // Before setUrl, so the page cannot call a handler that is not yet registered.
    _scene.attach(_page);
    connect(_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        // Only the main frame's loading is reported here; sub-resource errors never arrive.
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) pageLoadFailed(info.errorString());
    });
    connect(_page, &QWebEnginePage::renderProcessTerminated, this, [this] { rendererGone(); });
    _view->setUrl(*_address);
}

CesiumWebView::~CesiumWebView() {
    // A newer view may have attached its own page, which must stay attached.
    if (_page != nullptr && _scene.controller() == _page) _scene.detach();
}

void CesiumWebView::pageLoadFailed(const QString& description) {
    if (_loadFailureReported) return;
    _loadFailureReported = true;
    _scene.reportPageLoadFailed(description);
}

void CesiumWebView::rendererGone() {
    // Attaching again clears the ready flag, so nothing is sent until the reloaded page reports
    // onMapReady.
    _scene.detach();
    _scene.attach(_page);
    QTimer::singleShot(0, _view, [view = QPointer<QWebEngineView>(_view)] {
        if (view) view->reload();
    });
}

}  // namespace kestrix
