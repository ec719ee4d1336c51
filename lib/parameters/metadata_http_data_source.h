#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>

#include "core/clock.h"

class QNetworkAccessManager;

namespace kestrix {

// Fetches a metadata file over HTTP(S).
class MetadataHttpDataSource {
  public:
    virtual ~MetadataHttpDataSource() = default;
    // One GET; the body of a 200 answer. Throws std::runtime_error naming the URI otherwise
    // ("HTTP 404 …", a time-out, a network error).
    virtual QCoro::Task<QByteArray> get(QString uri) = 0;
};

// The one over the network: 20 s for the whole exchange, bodies up to 16 MiB, http and https
// only (redirects too).
class MetadataHttpClientDataSource final : public MetadataHttpDataSource {
  public:
    static constexpr std::chrono::milliseconds kTimeout{20000};
    static constexpr qint64 kMaxBody = 16 * 1024 * 1024;

    explicit MetadataHttpClientDataSource(Clock& clock = systemClock(), qint64 maxBody = kMaxBody);
    ~MetadataHttpClientDataSource() override;

    QCoro::Task<QByteArray> get(QString uri) override;

  private:
    Clock& _clock;
    qint64 _maxBody;
    std::unique_ptr<QNetworkAccessManager> _network;
};

}  // namespace kestrix
