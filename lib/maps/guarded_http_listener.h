#pragma once

#include <QTcpServer>

namespace kestrix {

// A listener for a local asset server that only ever serves GET and HEAD: every connection is
// watched from its first byte, and a request with another method, a header block past
// kMaxHeadBytes or any body is answered with an error status and the connection closed at once,
// before the HTTP server behind it buffers anything. A page in the user's browser may reach a
// loopback port too, so nothing it sends may grow memory.
class GuardedHttpListener : public QTcpServer {
  public:
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;

    using QTcpServer::QTcpServer;

  protected:
    void incomingConnection(qintptr descriptor) override;
};

}  // namespace kestrix
