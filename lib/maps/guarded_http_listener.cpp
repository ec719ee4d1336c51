#include "maps/guarded_http_listener.h"

#include <QDebug>
#include <QPointer>
#include <QTcpSocket>

namespace kestrix {

namespace {

// Reads each request head of one connection as it arrives, ahead of the HTTP server (its
// read handler runs first and only peeks, so the server still sees every byte it lets by).
class RequestHeadGuard : public QObject {
  public:
    explicit RequestHeadGuard(QTcpSocket* socket) : QObject(socket), _socket(socket) {
        _connection = QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { onReadable(); });
    }

  private:
    void onReadable() {
        if (!_socket) return;
        _pending += _socket->peek(_socket->bytesAvailable());
        for (;;) {
            // Blank lines before a request line are allowed.
            while (_pending.startsWith("\r\n")) _pending.remove(0, 2);
            const qsizetype end = _pending.indexOf("\r\n\r\n");
            if (end < 0) {
                if (_pending.size() > GuardedHttpListener::kMaxHeadBytes)
                    refuse("431 Request Header Fields Too Large");
                return;
            }
            if (end > GuardedHttpListener::kMaxHeadBytes) {
                refuse("431 Request Header Fields Too Large");
                return;
            }
            const QByteArray head = _pending.left(end);
            _pending.remove(0, end + 4);
            if (const char* status = refusal(head)) {
                refuse(status);
                return;
            }
        }
    }

    // The status a head is refused with, or none.
    static const char* refusal(const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        const QByteArray method = lines.value(0).left(lines.value(0).indexOf(' '));
        if (method != "GET" && method != "HEAD") return "405 Method Not Allowed";
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "transfer-encoding" || (name == "content-length" && value != "0"))
                return "413 Content Too Large";
        }
        return nullptr;
    }

    void refuse(const char* status) {
        qDebug().noquote() << "[cesium] refused request:" << status;
        QObject::disconnect(_connection);
        // What is buffered goes unread by the server; the rest stays in the closed socket.
        _socket->skip(_socket->bytesAvailable());
        _pending.clear();
        _socket->write(QByteArray("HTTP/1.1 ") + status +
                       "\r\nAllow: GET, HEAD\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        _socket->disconnectFromHost();
    }

    QPointer<QTcpSocket> _socket;
    QMetaObject::Connection _connection;
    QByteArray _pending;
};

}  // namespace

void GuardedHttpListener::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    new RequestHeadGuard(socket);
    addPendingConnection(socket);
}

}  // namespace kestrix
