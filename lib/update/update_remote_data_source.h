#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <stdexcept>

#include "core/clock.h"
#include "update/download_cancel.h"

class QNetworkAccessManager;

namespace kestrix {

// A transport problem of the update path: time-out, HTTP status, connection error.
class UpdateTransportError : public std::runtime_error {
  public:
    explicit UpdateTransportError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The update server: the release feed per channel, and installer downloads.
class UpdateRemoteDataSource {
  public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    UpdateRemoteDataSource(QUrl feedBase, QString platform = QStringLiteral("linux"), Clock& clock = systemClock(),
                           std::chrono::milliseconds timeout = std::chrono::seconds(5),
                           std::chrono::milliseconds idleTimeout = std::chrono::seconds(30));
    ~UpdateRemoteDataSource();

    const QString& platform() const { return _platform; }
    // The base's path, the channel, and the platform + ".json".
    QUrl feedUri(const QString& channel) const;
    // The decoded feed document. Throws UpdateTransportError or UpdateFormatError.
    QCoro::Task<nlohmann::json> fetchFeed(QUrl address);
    // Streams the body into `target` (replacing it), reporting progress. Stops with an
    // UpdateTransportError as soon as more than `expectedSize` bytes arrive. A cancel aborts the
    // transfer at once, also while the server is silent; a cancelled download ends quietly.
    QCoro::Task<void> download(QUrl address, QString target, qint64 expectedSize, Progress progress,
                               std::shared_ptr<DownloadCancel> cancel);

  private:
    QUrl _feedBase;
    QString _platform;
    Clock& _clock;
    std::chrono::milliseconds _timeout;
    std::chrono::milliseconds _idleTimeout;
    std::unique_ptr<QNetworkAccessManager> _http;
};

}  // namespace kestrix
