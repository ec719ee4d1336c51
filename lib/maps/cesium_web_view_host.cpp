/*
 * Makes a new globe widget on each build, all of them over the same scene and server.
 */
#include "maps/cesium_web_view_host.h"

#include "maps/cesium_web_view.h"

namespace kestrix {

CesiumWebViewHost::CesiumWebViewHost(CesiumWebViewMapScene& scene, CesiumAssetServer& server)
    : _scene(scene), _server(server) {}

QWidget* CesiumWebViewHost::build(QWidget* parent) { return new CesiumWebView(_scene, _server, parent); }

}  // namespace kestrix
