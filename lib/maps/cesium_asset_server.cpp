/*
 * Serves the globe page and its library to the embedded web view over HTTP on the loopback
 * interface. ensureStarted binds a listener to the first port that works, hands it to a
 * CesiumHttpServer and returns the page address; later calls return the same address without
 * starting anything. A request passes the Host check, then cesiumAssetPath, then the asset reader,
 * and the bytes go out with the type from cesiumContentType. The reader decides where assets come
 * from: the application's resources, or those plus a library folder on disk.
 */
#include "maps/cesium_asset_server.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QUrlQuery>

#include "maps/cesium_asset_request.h"
#include "maps/guarded_http_listener.h"

namespace kestrix {

namespace {

constexpr const char* kLoopback = "127.0.0.1";

// Loads the whole file into memory, from disk or from a Qt resource path starting with a colon. A
// failed open gives the error text; an empty file gives an empty array.
std::expected<QByteArray, QString> readFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return std::unexpected(file.errorString());
    return file.readAll();
}

}  // namespace

// Answers every request method the same way from the asset reader.
class CesiumHttpServer final : public QAbstractHttpServer {
  public:
    CesiumHttpServer(CesiumAssetServer::AssetReader reader, quint16 port) : _reader(std::move(reader)), _port(port) {}

  protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        // Each path below writes one answer and returns true, which tells the base class that the
        // request is dealt with.
        QHttpServerResponder responder = makeResponder(request, socket);
        // Only pages of this server's own origin may ask (a DNS-rebinding site may not).
        const QByteArray host = request.value("host").toLower();
        const QByteArray port = QByteArray::number(_port);
        if (host != QByteArray(kLoopback) + ':' + port && host != QByteArray("localhost:") + port) {
            qDebug().noquote() << "[cesium] refused request for host" << QString::fromLatin1(host);
            responder.write(QHttpServerResponder::StatusCode::Forbidden);
            return true;
        }
        // The path stays encoded because cesiumAssetPath decodes it. Decoding here as well would
        // do it twice and turn %252e into a dot.
        const QString requestPath = request.url().path(QUrl::FullyEncoded);
        const std::optional<QString> asset = cesiumAssetPath(requestPath);
        if (!asset) {
            qDebug().noquote() << "[cesium] refused asset path" << requestPath;
            responder.write(QHttpServerResponder::StatusCode::NotFound);
            return true;
        }
        // The client learns no more than 404 when reading fails; the reason goes to the log.
        auto bytes = _reader(*asset);
        if (!bytes) {
            qDebug().noquote() << "[cesium] cannot read asset" << *asset << ":" << bytes.error();
            responder.write(QHttpServerResponder::StatusCode::NotFound);
            return true;
        }
        const QByteArray type = cesiumContentType(requestPath, *asset);
        if (request.method() == QHttpServerRequest::Method::Head) {
            // The headers a GET would get, without the body.
            responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
            responder.writeHeader("Content-Type", type);
            responder.writeHeader("Content-Length", QByteArray::number(bytes->size()));
            // Writing an empty body still sends the blank line that ends the headers, without
            // which the client would go on waiting.
            responder.writeBody("", 0);
            return true;
        }
        responder.write(*bytes, type);
        return true;
    }
    // The base class requires this for requests that handleRequest turns down by returning false.
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

  private:
    CesiumAssetServer::AssetReader _reader;
    quint16 _port;
};

CesiumAssetServer::CesiumAssetServer(std::vector<quint16> ports, AssetReader reader)
    : _ports(std::move(ports)), _reader(std::move(reader)) {}

// Defined here because the unique_ptr needs the complete CesiumHttpServer type to delete it, and
// the header merely declares it.
CesiumAssetServer::~CesiumAssetServer() = default;

std::expected<QUrl, QString> CesiumAssetServer::ensureStarted() {
    // A set port means a running server, as it is stored only after binding has worked.
    if (_port) return pageAddress(*_port);
    // This text remains when the port list is empty and the loop body does not run.
    QString lastError = QStringLiteral("no port to try");
    for (quint16 port : _ports) {
        // Nothing but small GET and HEAD requests reaches the server.
        auto listener = std::make_unique<GuardedHttpListener>();
        if (!listener->listen(QHostAddress(QString::fromLatin1(kLoopback)), port)) {
            lastError = listener->errorString();
            qDebug().noquote() << QStringLiteral("[cesium] port %1 unavailable: %2").arg(port).arg(lastError);
            continue;
        }
        // The server is told its port because its Host check compares against it.
        auto server = std::make_unique<CesiumHttpServer>(_reader, port);
        server->bind(listener.release());  // the server takes the listener as its child
        _server = std::move(server);
        _port = port;
        return pageAddress(port);
    }
    return std::unexpected(QStringLiteral("Cesium asset server failed to start: ") + lastError);
}

QUrl CesiumAssetServer::pageAddress(quint16 port) {
    QUrl page;
    page.setScheme(QStringLiteral("http"));
    page.setHost(QString::fromLatin1(kLoopback));
    page.setPort(port);
    page.setPath(QString::fromLatin1(kPagePath));
    // Copied before the query is added, so the library address shares the scheme, host and port
    // but carries no query of its own.
    QUrl library = page;
    library.setPath(QString::fromLatin1(kLibraryPath));
    QUrlQuery query;
    // The value is encoded beforehand, as QUrlQuery expects, so the colons and slashes of the
    // library address travel as %3A and %2F inside the page's query.
    query.addQueryItem(QStringLiteral("cesiumBaseUrl"),
                       QString::fromLatin1(QUrl::toPercentEncoding(library.toString(QUrl::FullyEncoded))));
    page.setQuery(query);
    return page;
}

std::expected<QByteArray, QString> CesiumAssetServer::readApplicationAsset(const QString& path) {
    // The web channel script comes from the resource that Qt WebChannel brings along, although the
    // page asks for it in its own folder. Other paths just get the resource prefix:
    // assets/cesium/index.html is read from :/assets/cesium/index.html.
    return readFile(path == QLatin1String("assets/cesium/qwebchannel.js") ? QStringLiteral(":/qtwebchannel/qwebchannel.js")
                                                                          : QStringLiteral(":/") + path);
}

CesiumAssetServer::AssetReader CesiumAssetServer::applicationAssets(const QString& libraryFolder) {
    // The folder is captured by value, so the reader can outlive the caller's string.
    return [libraryFolder](const QString& path) -> std::expected<QByteArray, QString> {
        // Asset paths have no leading slash, so it is cut from the prefix before comparing.
        static const QString libraryPrefix = QString::fromLatin1(kLibraryPath).mid(1);
        if (!path.startsWith(libraryPrefix)) return readApplicationAsset(path);
        // assets/cesium/Build/Cesium/Cesium.js is read from Build/Cesium/Cesium.js below the
        // library folder.
        return readFile(libraryFolder + QStringLiteral("/Build/Cesium/") + path.mid(libraryPrefix.size()));
    };
}

}  // namespace kestrix
