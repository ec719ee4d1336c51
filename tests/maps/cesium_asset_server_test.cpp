/*
 * Drives a loopback HTTP server for map page assets through real sockets, and checks its path and
 * content type helpers directly. A server test reserves ports from the system, frees the ones the
 * server should get, starts it with an in-memory asset reader and sends hand-written requests.
 * Well-formed GETs go through a client that parses the reply, while refused or oversized ones go
 * through a client that watches for the server hanging up. Both run a local event loop with a
 * timeout, so a silent server fails a check instead of hanging the run.
 */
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

// Shared by the whole process because a Qt message handler is a plain function and cannot capture
// a test's local vector. A test has to clear it before counting entries.
std::vector<QString> gLog;
void keepLog(QtMsgType, const QMessageLogContext&, const QString& text) { gLog.push_back(text); }

// Free ports picked by the system, held by listeners the test can close.
std::vector<std::unique_ptr<QTcpServer>> holdFreePorts(int count) {
    // All listeners stay open until the caller drops them, so the system cannot hand out the same
    // port twice within one call.
    std::vector<std::unique_ptr<QTcpServer>> held;
    for (int i = 0; i < count; ++i) {
        auto server = std::make_unique<QTcpServer>();
        EXPECT_TRUE(server->listen(QHostAddress::LocalHost, 0));
        held.push_back(std::move(server));
    }
    return held;
}

// Stands in for the asset reader. Keys have no leading slash and directories are already expanded,
// so a request for "/assets/cesium/" finds its page only if the server turned it into
// "assets/cesium/index.html" first. Any other path gives an error, which the server must answer
// with 404.
std::expected<QByteArray, QString> fakeAssets(const QString& path) {
    if (path == "index.html") return QByteArray("<html>root</html>");
    if (path == "assets/cesium/index.html") return QByteArray("<html>globe</html>");
    if (path == "assets/images/logo.png") return QByteArray("\x89PNG");
    if (path == "assets/cesium/app.js") return QByteArray("var a;");
    if (path == "assets/cesium/data.bin") return QByteArray("x");
    return std::unexpected(QStringLiteral("no such asset"));
}

// With no reply at all, status stays 0 and the body is empty, so a timeout shows up as a failed
// comparison.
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
    // The default Host names the loopback address with the port in use. Passing another host tests
    // the server's Host check alone, with the rest of the request unchanged.
    const QByteArray hostHeader = host.isEmpty() ? "127.0.0.1:" + QByteArray::number(port) : host;
    socket.write("GET " + rawPath + " HTTP/1.1\r\nHost: " + hostHeader + "\r\nConnection: close\r\n\r\n");
    QByteArray data;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        data += socket.readAll();
        // A reply may arrive in pieces, so nothing is judged until the blank line that ends the
        // headers is there.
        const int end = data.indexOf("\r\n\r\n");
        if (end < 0) return;
        const int at = data.toLower().indexOf("content-length:");
        if (at >= 0 && at < end) {
            // 15 is the length of "content-length:". Lower-casing does not move any byte, so an
            // offset found in the lowered copy also fits the original data.
            const int length = data.mid(at + 15, data.indexOf("\r\n", at) - at - 15).trimmed().toInt();
            // The whole reply is the headers, the four bytes of the blank line and the body. With
            // headers ending at offset 100 and a length of 1, the loop stops at 105 bytes.
            if (data.size() >= end + 4 + length) loop.quit();
        }
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    // If the connection has already gone, its signal will not come again, and waiting would only
    // use up the full three seconds.
    if (socket.state() == QAbstractSocket::ConnectedState) loop.exec();
    data += socket.readAll();
    Answer answer;
    const int headerEnd = data.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    // "HTTP/1.1 200 OK" splits into three words and the second is the status. value(1) gives an
    // empty array for a shorter line, which converts to 0.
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
    // The listener must be gone before the server starts, or the port would still be taken.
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
    // %63 is an encoded "c", so the path has to be decoded before the asset is looked up.
    EXPECT_EQ(fetch(port, "/assets/%63esium/index.html").body, "<html>globe</html>");
    EXPECT_EQ(fetch(port, "/assets/missing.js").status, 404);
    // The same path was answered with 200 above, so the 403 can only come from the foreign Host.
    EXPECT_EQ(fetch(port, "/", "evil.example:80").status, 403);
}

TEST(CesiumAssetServerTest, RefusesPathsThatLeaveTheDocumentRoot) {
    // Covers plain and encoded parent steps, backslashes, a second leading slash, a NUL byte and a
    // drive letter. The encoded forms, such as %2e for a dot, look harmless until decoded, so the
    // check must hold for the decoded text.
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
    // This reader fails the test as soon as it is called, which proves that the 404 below is
    // decided from the path and not by a failed read.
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
    // A name without an extension counts as an HTML page.
    EXPECT_EQ(cesiumContentType("/noext", "noext"), "text/html; charset=utf-8");
    EXPECT_EQ(cesiumContentType("/x.wasm", "x.wasm"), "application/wasm");
}

TEST(CesiumAssetServerTest, TakesTheNextPortWhenTheFirstIsHeldAndRetriesAfterFailing) {
    auto ports = holdFreePorts(3);
    const quint16 a = ports[0]->serverPort(), b = ports[1]->serverPort(), c = ports[2]->serverPort();
    // Only the middle port is free now: the first must fail, the second must be taken.
    ports[1].reset();

    gLog.clear();
    auto previous = qInstallMessageHandler(keepLog);
    CesiumAssetServer server({a, b, c}, fakeAssets);
    auto page = server.ensureStarted();
    // Put back before the assertions, because a failing ASSERT leaves the test at once and would
    // keep the handler installed.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->port(), b);
    EXPECT_EQ(server.port(), b);
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_TRUE(gLog[0].startsWith(QStringLiteral("[cesium] port %1 unavailable: ").arg(a))) << gLog[0].toStdString();
    EXPECT_EQ(server.ensureStarted(), page);  // one start per run
    EXPECT_EQ(page->path(), "/assets/cesium/index.html");
    // The value is itself a URL inside a query, so it is compared in fully decoded form.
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
    // Freeing the last port shows that a failed start is not remembered: the same object tries its
    // ports again and gets this one.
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

namespace kestrix {
namespace {

// A hostile local client: sends `head` and then, when `bodyBytes` is set, that many zeros as
// fast as the server takes them. Returns the answer's status line and how much was sent before
// the server closed the connection.
struct Hostile {
    QByteArray statusLine;
    // Counts bytes handed to the socket, not bytes the server read. It grows by whole chunks and
    // can pass the requested size by less than one chunk.
    qint64 sent = 0;
    // Stays false when only the timeout ended the wait.
    bool closedByServer = false;
};

Hostile sendHostile(quint16 port, const QByteArray& head, qint64 bodyBytes = 0) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket.waitForConnected(3000));
    Hostile result;
    QByteArray answer;
    constexpr qint64 kChunk = 256 * 1024;
    // Tops up the socket only while less than one chunk is waiting, so under 512 KiB is queued
    // here at a time and `sent` follows what the connection really accepts. Each bytesWritten
    // signal calls it again.
    auto feed = [&] {
        while (socket.state() == QAbstractSocket::ConnectedState && result.sent < bodyBytes &&
               socket.bytesToWrite() < kChunk) {
            socket.write(QByteArray(kChunk, '\0'));
            result.sent += kChunk;
        }
    };
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &loop, feed);
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] { answer += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, [&] {
        result.closedByServer = true;
        loop.quit();
    });
    // A reset may be reported as an error, so it counts as a close too.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&] {
        result.closedByServer = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    socket.write(head);
    feed();
    loop.exec();
    answer += socket.readAll();
    result.statusLine = answer.left(answer.indexOf("\r\n"));
    return result;
}

TEST(CesiumAssetServerTest, RefusesOtherMethodsBodiesAndLongHeadsAndClosesAtOnce) {
    auto ports = holdFreePorts(1);
    const quint16 port = ports[0]->serverPort();
    ports.clear();
    CesiumAssetServer server({port}, fakeAssets);
    ASSERT_TRUE(server.ensureStarted());
    // A correct Host keeps the 403 check out of the way, so each refusal below comes from the
    // method, the body or the head size.
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";

    // A web page may POST 400 MB to the loopback port: refused from its head, not buffered.
    const Hostile post =
        sendHostile(port, "POST /assets/cesium/index.html HTTP/1.1\r\n" + host + "Content-Length: 400000000\r\n\r\n",
                    400'000'000);
    // The client still sending may see the connection reset before it reads the answer.
    EXPECT_TRUE(post.statusLine.isEmpty() || post.statusLine == "HTTP/1.1 405 Method Not Allowed") << post.statusLine.toStdString();
    EXPECT_TRUE(post.closedByServer);
    // A server that drained the body would let `sent` reach 400,031,744, which is 1526 chunks. The
    // limit of 67,108,864 leaves room for system socket buffers.
    EXPECT_LT(post.sent, 64 * 1024 * 1024);

    struct Case {
        QByteArray head;
        QByteArray status;
    };
    // The last head never gets its closing blank line, so the server has to refuse it by size
    // while still reading. The chunked case has no Content-Length, so that header alone must be
    // enough for a 413.
    const Case cases[] = {
        {"PUT / HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 405 Method Not Allowed"},
        {"GET / HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello", "HTTP/1.1 413 Content Too Large"},
        {"GET / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 413 Content Too Large"},
        {"GET / HTTP/1.1\r\n" + host + "X-Filler: " + QByteArray(64 * 1024, 'a'), "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    for (const Case& c : cases) {
        const Hostile answer = sendHostile(port, c.head);
        EXPECT_EQ(answer.statusLine, c.status) << c.head.left(40).toStdString();
        EXPECT_TRUE(answer.closedByServer);
    }

    // Ordinary requests still work, two on one kept-alive connection, and HEAD too.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(socket.waitForConnected(3000));
    // Both requests leave in one write and neither asks to close, so the server must find the
    // second one behind the first in the same data.
    socket.write("GET / HTTP/1.1\r\n" + host + "\r\nHEAD /assets/cesium/app.js HTTP/1.1\r\n" + host + "\r\n");
    QByteArray data;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        data += socket.readAll();
        if (data.count("HTTP/1.1 200") == 2 && data.contains("<html>root</html>")) loop.quit();
    });
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(data.count("HTTP/1.1 200"), 2) << data.toStdString();
    // "var a;" is the body a GET of this path would return; HEAD must answer 200 without it.
    EXPECT_FALSE(data.contains("var a;"));
    EXPECT_EQ(server.ensureStarted().has_value(), true);
}

}  // namespace
}  // namespace kestrix
