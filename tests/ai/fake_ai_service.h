/*
 * Bytes from each connection gather in a buffer of their own until the head and the announced body
 * are in; then the request is recorded and the front reply is taken from the queue. Replies go out
 * in the order requests complete, whatever their path. A test scripts replies, points its client
 * at base() and reads requests() afterwards. The event loop has to turn in between, since all the
 * work happens in socket signals.
 */
#pragma once

// A scripted HTTP service on a free loopback port: records each request as it arrived on the
// wire (header order kept) and answers with the next scripted reply, or holds it unanswered.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <deque>
#include <map>
#include <optional>

namespace kestrix::test {

struct FakeRequest {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;  // names lower-cased, wire order
    QByteArray body;

    // The comparison is exact, so pass the name in lower case. The first of several equal headers
    // wins. A missing header and an empty one both give an empty array; indexOf tells them apart.
    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers)
            if (key == name) return value;
        return {};
    }
    int indexOf(const QByteArray& name) const {
        for (int i = 0; i < headers.size(); ++i)
            if (headers[i].first == name) return i;
        return -1;
    }
};

struct FakeReply {
    int status = 200;
    QByteArray body{};
    QList<QPair<QByteArray, QByteArray>> headers{};
    // A held request is still recorded and still uses up its reply.
    bool hold = false;  // never answer
};

class FakeAiService : public QObject {
  public:
    FakeAiService() {
        QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
            }
        });
        // Port 0 lets the system pick a free port; base() can name it only once listening has
        // begun.
        _server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort())); }
    void script(FakeReply reply) { _replies.push_back(std::move(reply)); }
    const QList<FakeRequest>& requests() const { return _requests; }

  private:
    void onData(QTcpSocket* socket) {
        // A request may arrive in pieces over several readyRead signals, so what came earlier is
        // kept for this socket.
        QByteArray& buffer = _buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        FakeRequest request;
        // Splitting at the line feed leaves a carriage return on each line, which the trimming
        // below removes.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name == "content-length") length = value.toLongLong();
        }
        // The 4 is the length of the blank-line separator. With a head of 100 bytes and a body of
        // 20, nothing is recorded before 124 bytes are in.
        if (buffer.size() < end + 4 + length) return;
        request.body = buffer.mid(end + 4, length);
        buffer.clear();
        _requests.append(request);
        // With no script left the answer is a 200 with an empty body.
        FakeReply reply = _replies.empty() ? FakeReply{} : _replies.front();
        if (!_replies.empty()) _replies.pop_front();
        // The socket stays open with nothing written, so the client goes on waiting.
        if (reply.hold) return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
        for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += reply.body;
        socket->write(out);
        // Qt closes the socket after the pending bytes are written, so the reply is not cut off.
        // Each answered connection serves one request.
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    std::deque<FakeReply> _replies;
    QList<FakeRequest> _requests;
    std::map<QTcpSocket*, QByteArray> _buffers;
};

}  // namespace kestrix::test
