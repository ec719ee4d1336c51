/*
 * Runs the globe's web view against a small stub page, served by a local asset server, and checks
 * the traffic in both directions. Scene calls reach the page as messages, which the stub lists by
 * type; calls from the page come back as scene events, which the fixture collects. Loading,
 * scripts and events are asynchronous, so the tests keep the Qt event loop running until a
 * condition holds or a time limit passes.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QWebEngineView>
#include <QWheelEvent>

#include "maps/cesium_asset_server.h"
#include "globe_view/cesium_web_page.h"
#include "globe_view/cesium_web_view.h"
#include "maps/lazy_globe_view_host.h"
#include "maps/cesium_web_view_map_scene.h"

namespace kestrix {
namespace {

// A page that keeps the contract and remembers the message types it was given.
const QByteArray kStubPage = R"(<!doctype html><html><head><meta charset="utf-8">
<script src="/assets/cesium/qwebchannel.js"></script></head><body><script>
window.received = [];
new QWebChannel(qt.webChannelTransport, function (channel) {
  window.host = channel.objects.kestrixHost;
  window.kestrixMap = { dispatch: function (m) { window.received.push(m.type); } };
  window.host.onMapReady({});
});
</script></body></html>)";

// The condition is tested again after the loop, so a result that arrives in the last round of
// events still counts. Passing a condition that is never true turns this into a plain wait that
// keeps events flowing.
bool spinUntil(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Port 0 lets the system pick an unused port. The probe closes when it goes out of scope, which
// frees the number for the asset server.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Only the index page is replaced; other paths, such as the qwebchannel.js the stub loads, go to
// the application's own assets.
std::expected<QByteArray, QString> stubAssets(const QString& path) {
    if (path == "assets/cesium/index.html") return kStubPage;
    return CesiumAssetServer::readApplicationAsset(path);
}

// runJavaScript returns at once and delivers its value through the callback, so this waits for it.
// World 0 is the one the page's own scripts run in, which makes window.received visible here.
// Numbers come back as text, and an empty string is returned when no answer comes in time.
QString evaluate(QWebEnginePage* page, const QString& script) {
    QString result;
    bool done = false;
    page->runJavaScript(script, 0, [&](const QVariant& value) {
        result = value.toString();
        done = true;
    });
    spinUntil([&] { return done; }, 10000);
    return result;
}

struct CesiumWebViewTest : ::testing::Test {
    CesiumWebViewMapScene scene{"token"};
    std::vector<Scene3DEvent> events;
    // Declared last so that it is destroyed first, while the vector its listener writes to still
    // exists.
    Subscription subscription = scene.events().listen([this](const Scene3DEvent& e) { events.push_back(e); });

    int count(auto pick) const {
        int n = 0;
        for (const auto& e : events) n += pick(e) ? 1 : 0;
        return n;
    }
    // Counts since the start of the test, so successive page loads are awaited as 1, 2, 3.
    int readies() const {
        return count([](const Scene3DEvent& e) { return std::holds_alternative<Scene3DReady>(e); });
    }
};

// The order matters: credentials and init come first, and followVehicle comes after the vehicles
// it refers to. Polylines and markers are listed although the test sets none, because the whole
// state is sent even where it is empty.
const QString kAll = "setCredentials,init,setGroundReference,setPolylines,setMarkers,setVehicles,followVehicle";

TEST_F(CesiumWebViewTest, ThePageGetsTheWholeStateOnEveryLoadAndAfterItsRendererDies) {
    Scene3DVehicle vehicle;
    vehicle.id = 3;
    scene.setVehicles({vehicle});
    scene.setGroundReference(GeoCoordinate{25.0, 121.5});
    scene.followVehicle(3);
    scene.zoom(1);  // lost: nothing is ready yet

    CesiumAssetServer server({freePort()}, stubAssets);
    CesiumWebView view(scene, server);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return readies() == 1; })) << "the stub page never became ready";
    EXPECT_EQ(evaluate(view.page(), "window.received.join(',')"), kAll);

    // A reload gives the page a new window with an empty list, so an exact match means everything
    // was sent again, and only once.
    view.view()->reload();
    ASSERT_TRUE(spinUntil([&] { return readies() == 2; }));
    EXPECT_EQ(evaluate(view.page(), "window.received.join(',')"), kAll);

    // The signal is emitted by hand to stand for a crash; the view must answer it by loading the
    // page again.
    emit view.page()->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 1);
    ASSERT_TRUE(spinUntil([&] { return readies() == 3; }));
    EXPECT_EQ(evaluate(view.page(), "window.received.join(',')"), kAll);

    // Now that the page is ready the zoom gets through: seven state messages plus this one make 8.
    scene.zoom(-1);
    EXPECT_TRUE(spinUntil([&] { return evaluate(view.page(), "window.received.length") == "8"; }, 5000));

    // The longitude is sent as text on purpose and must still arrive as the number 121.25. The
    // closing 1 gives the script a simple result.
    evaluate(view.page(), "window.host.onDragUpdate({id: 'wp:1', lat: 25.5, lon: '121.25'}); 1");
    ASSERT_TRUE(spinUntil([&] { return std::holds_alternative<Scene3DMarkerDragged>(events.back()); }, 5000));
    EXPECT_EQ(std::get<Scene3DMarkerDragged>(events.back()), (Scene3DMarkerDragged{"wp:1", 25.5, 121.25}));

    // The page may not leave the server's origin.
    evaluate(view.page(), "location.href = 'http://example.invalid/'; 1");
    // Gives a navigation time to happen before checking that it did not.
    spinUntil([] { return false; }, 500);
    EXPECT_EQ(view.page()->url().host(), "127.0.0.1");
}

TEST_F(CesiumWebViewTest, AFailingPageIsReportedOnceAndAMissingServerToo) {
    CesiumAssetServer server({freePort()}, [](const QString&) -> std::expected<QByteArray, QString> {
        return std::unexpected(QStringLiteral("gone"));
    });
    CesiumWebView view(scene, server);
    view.show();
    // Only fatal page load failures count, whichever view reported them; the total carries over to
    // the second half of the test.
    auto failures = [&] {
        return count([](const Scene3DEvent& e) {
            auto* f = std::get_if<Scene3DFailed>(&e);
            return f != nullptr && f->code == "page_load_failed" && f->fatal;
        });
    };
    ASSERT_TRUE(spinUntil([&] { return failures() == 1; }));
    view.view()->reload();
    view.view()->reload();
    // Both reloads fail as well, but must not add a second report.
    spinUntil([] { return false; }, 1500);
    EXPECT_EQ(failures(), 1);

    // The holder keeps the only port offered to the server occupied, so the server cannot start.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress("127.0.0.1"), 0));
    CesiumAssetServer blocked({holder.serverPort()}, stubAssets);
    CesiumWebView empty(scene, blocked);
    ASSERT_TRUE(spinUntil([&] { return failures() == 2; }));
    const auto& last = std::get<Scene3DFailed>(events.back());
    EXPECT_TRUE(last.message.startsWith("Cesium asset server failed to start: "));
    EXPECT_EQ(empty.view(), nullptr);
}

// Ctrl+wheel (and a pinch) over the globe leaves the page at zoom 1, so the screen positions it
// reports stay those of the widget and the guide menus stay beside their points.
TEST_F(CesiumWebViewTest, ThePageStaysAtZoomOneAfterCtrlWheel) {
    CesiumAssetServer server({freePort()}, stubAssets);
    CesiumWebView view(scene, server);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return readies() == 1; }));
    // The web engine takes its input in an inner widget, the view's focus proxy, so the wheel
    // events have to be sent there.
    QWidget* input = view.view()->focusProxy();
    ASSERT_NE(input, nullptr);
    const QPointF at(200, 150);
    for (int notch = 0; notch < 5; ++notch) {
        QWheelEvent wheel(at, input->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(input, &wheel);
    }
    spinUntil([] { return false; }, 800);
    EXPECT_EQ(view.page()->zoomFactor(), 1.0);
    // At zoom 1 the page is as wide as the widget; at 1.25, for example, it would report 320.
    EXPECT_EQ(evaluate(view.page(), "String(window.innerWidth)"), "400");
}

// The web engine comes with the first globe view; without its library the view stays empty
// and the globe ends with a failed page load.
TEST_F(CesiumWebViewTest, TheGlobeViewLibraryIsLoadedWithTheFirstView) {
    CesiumAssetServer server({freePort()}, stubAssets);
    LazyGlobeViewHost host(scene, server);
    EXPECT_FALSE(host.isLoaded());
    std::unique_ptr<QWidget> view(host.build(nullptr));
    EXPECT_TRUE(host.isLoaded());
    ASSERT_NE(dynamic_cast<CesiumWebView*>(view.get()), nullptr);
    view->show();
    ASSERT_TRUE(spinUntil([&] { return readies() == 1; }));

    // A library name that cannot be found: build must still return a widget, and the failure must
    // arrive as a scene event.
    LazyGlobeViewHost missing(scene, server, QStringLiteral("libkestrix_no_such_view.so"));
    std::unique_ptr<QWidget> empty(missing.build(nullptr));
    EXPECT_FALSE(missing.isLoaded());
    ASSERT_TRUE(spinUntil([&] { return std::holds_alternative<Scene3DFailed>(events.back()); }));
    const auto& failed = std::get<Scene3DFailed>(events.back());
    EXPECT_EQ(failed.code, "page_load_failed");
    EXPECT_TRUE(failed.fatal);
    EXPECT_TRUE(failed.message.contains("libkestrix_no_such_view.so"));
}

}  // namespace
}  // namespace kestrix
