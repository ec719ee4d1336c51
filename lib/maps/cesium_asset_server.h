#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;

// The small HTTP server on the loopback interface that gives the embedded web view the globe
// page and the globe library from the application's own assets. Started once per run on the
// first free port of a short list.

namespace kestrix {

class CesiumHttpServer;

class CesiumAssetServer {
  public:
    // Reads an asset by its path below the document root; the error text when it cannot.
    using AssetReader = std::function<std::expected<QByteArray, QString>(const QString& path)>;

    static constexpr const char* kPagePath = "/assets/cesium/index.html";
    // Where the vendored globe library is served.
    static constexpr const char* kLibraryPath = "/assets/cesium/Build/Cesium/";

    explicit CesiumAssetServer(std::vector<quint16> ports = {18090, 18091, 18092},
                               AssetReader reader = readApplicationAsset);
    ~CesiumAssetServer();
    CesiumAssetServer(const CesiumAssetServer&) = delete;
    CesiumAssetServer& operator=(const CesiumAssetServer&) = delete;

    // The page address; starts the server on the first call. After a failure the next call
    // tries every port again.
    std::expected<QUrl, QString> ensureStarted();
    std::optional<quint16> port() const { return _port; }

    // The page address for a port.
    static QUrl pageAddress(quint16 port);

    // The application's own assets: Qt resources under ":/assets/…".
    static std::expected<QByteArray, QString> readApplicationAsset(const QString& path);
    // The application's assets and the vendored globe library from `libraryFolder`, the folder
    // that holds Build/Cesium.
    static AssetReader applicationAssets(const QString& libraryFolder);

  private:
    std::vector<quint16> _ports;
    AssetReader _reader;
    std::optional<quint16> _port;
    std::unique_ptr<CesiumHttpServer> _server;
};

}  // namespace kestrix
