#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QWebEngineView>

#include "maps/cesium_asset_server.h"
#include "globe_view/cesium_web_view.h"
#include "maps/cesium_web_view_map_scene.h"

namespace kestrix {
namespace {

void spinFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The real globe page with the vendored library, for looking at. Needs a display with WebGL
// (xvfb-run, QTWEBENGINE_CHROMIUM_FLAGS=--ignore-gpu-blocklist); runs only when
// KESTRIX_GLOBE_SCREENSHOT names the PNG to write. KESTRIX_GLOBE_TOKEN is the access token.
TEST(GlobePageScreenshot, RendersTheRealPage) {
    const QString target = qEnvironmentVariable("KESTRIX_GLOBE_SCREENSHOT");
    if (target.isEmpty()) GTEST_SKIP() << "set KESTRIX_GLOBE_SCREENSHOT to render the globe page";
    CesiumWebViewMapScene scene(qEnvironmentVariable("KESTRIX_GLOBE_TOKEN"));
    std::vector<Scene3DEvent> events;
    Subscription subscription = scene.events().listen([&](const Scene3DEvent& e) {
        if (const auto* f = std::get_if<Scene3DFailed>(&e)) {
            std::printf("globe failure: %s %s\n", qPrintable(f->code), qPrintable(f->message));
        }
        events.push_back(e);
    });
    Scene3DMarker wp;
    wp.id = "wp:0";
    wp.lat = 25.034;
    wp.lon = 121.5645;
    wp.altRelM = 60.0;
    wp.text = "2";
    wp.color = 0xFFFFE000u;
    wp.dropLine = true;
    scene.setMarkers({wp});
    Scene3DPolyline route{"route", {{25.033, 121.563, 0.0}, {25.033, 121.563, 40.0}, {25.034, 121.5645, 60.0}},
                          0xFFFFE000u, 3, false, false};
    scene.setPolylines({route});

    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    // The library as scripts/vendor-cesium puts it beside the build's bin folder.
    const QString library = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../cesium"));
    CesiumAssetServer server({port}, CesiumAssetServer::applicationAssets(library));
    CesiumWebView view(scene, server);
    view.resize(1000, 700);
    view.show();
    spinFor(qEnvironmentVariableIntValue("KESTRIX_GLOBE_WAIT_MS") > 0 ? qEnvironmentVariableIntValue("KESTRIX_GLOBE_WAIT_MS")
                                                                     : 15000);
    ASSERT_TRUE(view.grab().save(target));
}

}  // namespace
}  // namespace kestrix
