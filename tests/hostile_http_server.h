#pragma once

// A hostile HTTP server on a free loopback port: answers every request with raw bytes of the
// test's choosing, optionally followed by an endless stream of zeros, and counts what it sent.

#include <QByteArray>
#include <QHostAddress>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace kestrix::test {

class HostileHttpServer : public QObject {
  public:
    // What every request gets: `head` (status line, headers, maybe part of a body) and then, when
    // `endless`, zeros until the client goes away; otherwise the connection closes after `head`
    // unless `keepOpen`.
    struct Answer {
        QByteArray head;
        bool endless = false;
        bool keepOpen = false;
    };

    explicit HostileHttpServer(Answer answer) : _answer(std::move(answer)) {
        QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    _pending.remove(socket);
                    _answered.remove(socket);
                    socket->deleteLater();
                });
            }
        });
        _server.listen(QHostAddress::LocalHost, 0);
    }

    // Connections still open go first, without calling back into a server being torn down.
    ~HostileHttpServer() override {
        for (QTcpSocket* socket : _server.findChildren<QTcpSocket*>()) {
            QObject::disconnect(socket, nullptr, this, nullptr);
            socket->abort();
            delete socket;
        }
    }
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    // A status line and headers announcing `length` bytes, for `Answer::head`.
    static QByteArray headFor(int status, qint64 length, const QByteArray& type = "application/json") {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type +
               "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort())); }
    int requests() const { return _requests; }
    // Body bytes written to sockets (beyond the head).
    qint64 streamed() const { return _streamed; }

  private:
    static constexpr qint64 kChunk = 256 * 1024;

    void onData(QTcpSocket* socket) {
        if (_answered.contains(socket)) {
            socket->readAll();
            return;
        }
        QByteArray& pending = _pending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n")) return;
        _pending.remove(socket);
        _answered.insert(socket);
        ++_requests;
        socket->write(_answer.head);
        if (_answer.endless) {
            QObject::connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feed(socket); });
            feed(socket);
        } else if (!_answer.keepOpen) {
            socket->disconnectFromHost();
        }
    }

    void feed(QTcpSocket* socket) {
        if (socket->state() != QAbstractSocket::ConnectedState) return;
        while (socket->bytesToWrite() < kChunk) {
            socket->write(QByteArray(kChunk, '\0'));
            _streamed += kChunk;
        }
    }

    Answer _answer;
    QTcpServer _server;
    QHash<QTcpSocket*, QByteArray> _pending;
    QSet<QTcpSocket*> _answered;
    int _requests = 0;
    qint64 _streamed = 0;
};

}  // namespace kestrix::test
