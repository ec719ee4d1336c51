#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <chrono>
#include <functional>
#include <vector>

#include "core/clock.h"

namespace kestrix::test {

// Runs the event loop until `done` holds or `limit` of real time passes.
inline bool spinUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Lets queued work and network traffic happen for a while.
inline void spinFor(std::chrono::milliseconds span) {
    spinUntil([] { return false; }, span);
}

// A recognisable satellite-like tile: land and water in a gradient, a grid and the tile's
// numbers, so a screenshot shows which tile sits where.
inline QByteArray generatedTilePng(int z, int x, int y, int side = 512) {
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int hue = (x * 37 + y * 61 + z * 13) % 60;
    QLinearGradient ground(0, 0, side, side);
    ground.setColorAt(0, QColor::fromHsv(80 + hue, 120, 110));
    ground.setColorAt(1, QColor::fromHsv(40 + hue, 90, 80));
    painter.fillRect(image.rect(), ground);
    painter.setBrush(QColor(40, 90, 140));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(side * 0.7, side * 0.3), side * 0.18, side * 0.12);
    painter.setPen(QPen(QColor(230, 220, 170), side / 64.0));
    painter.drawLine(QPointF(0, side * 0.6), QPointF(side, side * 0.45));
    painter.setPen(QPen(QColor(255, 255, 255, 120), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(1, 1, side - 2, side - 2);
    QFont font;
    font.setPixelSize(side / 12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A tiny HTTP/1.1 tile server on a free loopback port. Each request is answered by `reply`
// (status and body); a status of 0 leaves the request unanswered. Every request is logged with
// its target and the injected clock's time when it arrived.
class TestTileServer : public QObject {
  public:
    struct Request {
        QString target;
        Clock::TimePoint at;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
    };

    explicit TestTileServer(Clock& clock) : _clock(clock) {
        reply = [](const QString& target) {
            static const QRegularExpression numbers(QStringLiteral("/(\\d+)/(\\d+)/(\\d+)@2x"));
            const auto match = numbers.match(target);
            if (!match.hasMatch()) return Reply{404, QByteArray("no such tile")};
            return Reply{200, generatedTilePng(match.captured(1).toInt(), match.captured(2).toInt(),
                                               match.captured(3).toInt())};
        };
        QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { onReadable(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        _server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return _server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    // The satellite path template on this server, with a token in the query.
    QString urlTemplate(const QString& token = QStringLiteral("secret-token-123")) const {
        return base() +
               QStringLiteral(
                   "/styles/v1/mapbox/satellite-streets-v12/tiles/256/{z}/{x}/{y}@2x?access_token=") +
               token;
    }
    // Stops listening; later requests find nothing there.
    void shutDown() { _server.close(); }

    std::function<Reply(const QString& target)> reply;
    std::vector<Request> requests;

  private:
    void onReadable(QTcpSocket* socket) {
        QByteArray& pending = _buffers[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = pending.left(end);
        pending.clear();
        const QList<QByteArray> words = head.split('\n').value(0).trimmed().split(' ');
        const QString target = QString::fromLatin1(words.value(1));
        requests.push_back({target, _clock.now()});
        const Reply answer = reply(target);
        if (answer.status == 0) return;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) +
                              " X\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
                              "\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n" + answer.body;
        socket->write(response);
        socket->disconnectFromHost();
    }

    Clock& _clock;
    QTcpServer _server;
    QHash<QTcpSocket*, QByteArray> _buffers;
};

}  // namespace kestrix::test
