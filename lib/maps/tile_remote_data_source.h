#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "core/clock.h"

class QNetworkAccessManager;

namespace kestrix {

// A tile that could not be fetched. Its text never holds the address's query (the access token).
class TileFetchError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Fetches tile images over HTTP: up to three attempts, 1 s and 2 s apart, for a time-out, a
// network error, 429 or a 5xx; any other status fails at once. Each attempt is bounded by
// 15 s. Waits and time-outs run on the given clock.
class TileRemoteDataSource {
  public:
    static constexpr std::chrono::seconds kRequestTimeout{15};
    // The largest tile body read; a larger one is stopped while it arrives.
    static constexpr qint64 kMaxTileBytes = 4 * 1024 * 1024;

    explicit TileRemoteDataSource(Clock& clock = systemClock(), QString userAgent = defaultUserAgent());
    ~TileRemoteDataSource();
    TileRemoteDataSource(const TileRemoteDataSource&) = delete;
    TileRemoteDataSource& operator=(const TileRemoteDataSource&) = delete;

    // The map component's product token and the application identifier.
    static QString defaultUserAgent();
    const QString& userAgent() const { return _userAgent; }

    // The tile's bytes; throws TileFetchError.
    QCoro::Task<QByteArray> fetch(QUrl uri);

  private:
    struct Attempt;
    QCoro::Task<Attempt> get(QUrl uri);

    Clock& _clock;
    QString _userAgent;
    std::unique_ptr<QNetworkAccessManager> _http;
};

}  // namespace kestrix
