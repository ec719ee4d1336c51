#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include "maps/cesium_asset_request.h"
#include "maps/cesium_asset_server.h"

namespace kestrix {
namespace {

std::vector<QString> gLog;
void keepLog(QtMsgType, const QMessageLogContext&, const QString& text) { gLog.push_back(text); }

// Free ports picked by the system, held by listeners the test can close.
std::vector<std::unique_ptr<QTcpServer>> holdFreePorts(int count) {
    std::vector<std::unique_ptr<QTcpServer>> held;
    for (int i = 0; i < count; ++i) {
        auto server = std::make_unique<QTcpServer>();
        EXPECT_TRUE(server->listen(QHostAddress::LocalHost, 0));
        held.push_back(std::move(server));
    }
    return held;
}

std::expected<QByteArray, QString> fakeAssets(const QString& path) {
    if (path == "index.html") return QByteArray("<html>root</html>");
    if (path == "assets/cesium/index.html") return QByteArray("<html>globe</html>");
    if (path == "assets/images/logo.png") return QByteArray("\x89PNG");
    if (path == "assets/cesium/app.js") return QByteArray("var a;");
    if (path == "assets/cesium/data.bin") return QByteArray("x");
    return std::unexpected(QStringLiteral("no such asset"));
}

struct Answer {
    int status = 0;
    QByteArray type;
    QByteArray body;
};

Answer fetch(quint16 port, const QByteArray& rawPath, const QByteArray& host = {}) {
    // A raw socket, so paths reach the server exactly as written.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket.waitForConnected(3000));
    const QByteArray hostHeader = host.isEmpty() ? "127.0.0.1:" + QByteArray::number(port) : host;
    socket.write("GET " + rawPath + " HTTP/1.1\r\nHost: " + hostHeader + "\r\nConnection: close\r\n\r\n");
    QByteArray data;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        data += socket.readAll();
        const int end = data.indexOf("\r\n\r\n");
        if (end < 0) return;
        const int at = data.toLower().indexOf("content-length:");
        if (at >= 0 && at < end) {
            const int length = data.mid(at + 15, data.indexOf("\r\n", at) - at - 15).trimmed().toInt();
            if (data.size() >= end + 4 + length) loop.quit();
        }
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    if (socket.state() == QAbstractSocket::ConnectedState) loop.exec();
    data += socket.readAll();
    Answer answer;
    const int headerEnd = data.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    if (!lines.isEmpty()) answer.status = lines.front().split(' ').value(1).toInt();
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith("content-type:")) answer.type = line.mid(13).trimmed();
    }
    answer.body = headerEnd >= 0 ? data.mid(headerEnd + 4) : QByteArray();
    return answer;
}

TEST(CesiumAssetServerTest, ServesAssetsWithTheirContentTypes) {
    auto ports = holdFreePorts(1);
    const quint16 port = ports[0]->serverPort();
    ports.clear();
    CesiumAssetServer server({port}, fakeAssets);
    auto page = server.ensureStarted();
    ASSERT_TRUE(page) << page.error().toStdString();

    auto root = fetch(port, "/");
    EXPECT_EQ(root.status, 200);
    EXPECT_EQ(root.type, "text/html; charset=utf-8");
    EXPECT_EQ(root.body, "<html>root</html>");
    EXPECT_EQ(fetch(port, "/assets/cesium/").body, "<html>globe</html>");
    auto png = fetch(port, "/assets/images/logo.png");
    EXPECT_EQ(png.type, "image/png");
    EXPECT_EQ(png.body, QByteArray("\x89PNG"));
    EXPECT_EQ(fetch(port, "/assets/cesium/app.js").type, "application/javascript; charset=utf-8");
    EXPECT_EQ(fetch(port, "/assets/%63esium/index.html").body, "<html>globe</html>");
    EXPECT_EQ(fetch(port, "/assets/missing.js").status, 404);
    EXPECT_EQ(fetch(port, "/", "evil.example:80").status, 403);
}

TEST(CesiumAssetServerTest, RefusesPathsThatLeaveTheDocumentRoot) {
    for (const char* path : {"/../secret", "/assets/%2e%2e/%2e%2e/etc/passwd", "/assets\\..\\x", "/%2Fetc/passwd",
                             "/assets/a%00.html", "/assets/%5C..%5Cx", "/C:/x"}) {
        EXPECT_FALSE(cesiumAssetPath(QString::fromLatin1(path))) << path;
    }
    EXPECT_EQ(cesiumAssetPath("/assets/cesium/"), QStringLiteral("assets/cesium/index.html"));
    EXPECT_EQ(cesiumAssetPath(""), QStringLiteral("index.html"));
    EXPECT_EQ(cesiumAssetPath("/a%20b.js"), QStringLiteral("a b.js"));

    auto ports = holdFreePorts(1);
    const quint16 port = ports[0]->serverPort();
    ports.clear();
    CesiumAssetServer server({port}, [](const QString& path) -> std::expected<QByteArray, QString> {
        ADD_FAILURE() << "read " << path.toStdString();
        return QByteArray("leak");
    });
    ASSERT_TRUE(server.ensureStarted());
    EXPECT_EQ(fetch(port, "/assets/%2e%2e/%2e%2e/etc/passwd").status, 404);
}

TEST(CesiumAssetServerTest, ContentTypesFollowTheExtension) {
    EXPECT_EQ(cesiumContentType("/x.json", "x.json"), "application/json; charset=utf-8");
    EXPECT_EQ(cesiumContentType("/x.css", "x.css"), "text/css; charset=utf-8");
    EXPECT_EQ(cesiumContentType("/noext", "noext"), "text/html; charset=utf-8");
    EXPECT_EQ(cesiumContentType("/x.wasm", "x.wasm"), "application/wasm");
}

TEST(CesiumAssetServerTest, TakesTheNextPortWhenTheFirstIsHeldAndRetriesAfterFailing) {
    auto ports = holdFreePorts(3);
    const quint16 a = ports[0]->serverPort(), b = ports[1]->serverPort(), c = ports[2]->serverPort();
    ports[1].reset();

    gLog.clear();
    auto previous = qInstallMessageHandler(keepLog);
    CesiumAssetServer server({a, b, c}, fakeAssets);
    auto page = server.ensureStarted();
    qInstallMessageHandler(previous);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->port(), b);
    EXPECT_EQ(server.port(), b);
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_TRUE(gLog[0].startsWith(QStringLiteral("[cesium] port %1 unavailable: ").arg(a))) << gLog[0].toStdString();
    EXPECT_EQ(server.ensureStarted(), page);  // one start per run
    EXPECT_EQ(page->path(), "/assets/cesium/index.html");
    EXPECT_EQ(QUrlQuery(*page).queryItemValue("cesiumBaseUrl", QUrl::FullyDecoded),
              QStringLiteral("http://127.0.0.1:%1/assets/cesium/Build/Cesium/").arg(b));

    auto held = holdFreePorts(3);
    std::vector<quint16> taken;
    for (auto& s : held) taken.push_back(s->serverPort());
    CesiumAssetServer blocked(taken, fakeAssets);
    previous = qInstallMessageHandler(keepLog);
    auto failed = blocked.ensureStarted();
    qInstallMessageHandler(previous);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().startsWith("Cesium asset server failed to start: "));
    held[2].reset();
    auto retried = blocked.ensureStarted();
    ASSERT_TRUE(retried);
    EXPECT_EQ(retried->port(), taken[2]);
}

TEST(CesiumAssetServerTest, DefaultsToTheThreeGlobePorts) {
    // Only the address is checked here: the fixed ports may be held by a running program.
    EXPECT_EQ(CesiumAssetServer::pageAddress(18090).toString(QUrl::FullyEncoded).left(49),
              "http://127.0.0.1:18090/assets/cesium/index.html?c");
}

}  // namespace
}  // namespace kestrix
