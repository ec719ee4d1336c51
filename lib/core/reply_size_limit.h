#pragma once

#include <QtGlobal>
#include <memory>

class QNetworkReply;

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

}  // namespace kestrix
