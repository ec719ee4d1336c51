#pragma once

#include <QNetworkReply>
#include <QtGlobal>
#include <memory>

namespace kestrix {

// Bounds the body of one network reply: aborts the transfer as soon as the announced length or
// the bytes received pass maxBytes, so an endless or oversized body never sits in memory.
// Attach it right after starting the request; after the reply ends, exceeded() tells whether the
// bound ended it.
class ReplySizeLimit {
  public:
    ReplySizeLimit(QNetworkReply* reply, qint64 maxBytes);

    bool exceeded() const { return *_exceeded; }
    qint64 maxBytes() const { return _maxBytes; }

  private:
    std::shared_ptr<bool> _exceeded = std::make_shared<bool>(false);
    qint64 _maxBytes;
};

// A failure of the connection itself, also one that cut the body short after the status line
// (Qt's codes below 100); HTTP error statuses come with codes from 200 up and keep their status.
inline bool isTransportFailure(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
}

}  // namespace kestrix
