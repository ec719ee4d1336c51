#include "globe_view/cesium_web_view_host.h"

#include "globe_view/cesium_web_view.h"

namespace kestrix {

CesiumWebViewHost::CesiumWebViewHost(CesiumWebViewMapScene& scene, CesiumAssetServer& server)
    : _scene(scene), _server(server) {}

QWidget* CesiumWebViewHost::build(QWidget* parent) { return new CesiumWebView(_scene, _server, parent); }

}  // namespace kestrix

// What the application looks up when it first needs a globe view (see LazyGlobeViewHost).
extern "C" __attribute__((visibility("default"))) kestrix::EmbeddedViewBuilder* kestrix_globe_view_host(
    kestrix::CesiumWebViewMapScene* scene, kestrix::CesiumAssetServer* server) {
    return new kestrix::CesiumWebViewHost(*scene, *server);
}
