/*
 * Receives RTP datagrams on a UDP socket, passes them to the relay core and lets the core write to
 * one local TCP player through a small adapter. start() opens the UDP socket first and then a TCP
 * server, whose port it returns. After that, socket signals drive the work: readyRead drains
 * datagrams into the core, and newConnection admits or refuses players. A lost player is reported
 * to the core before its adapter is destroyed. stop() tears all of this down and also runs at the
 * head of start().
 */
#include "video/rtp_h264_relay_worker.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include "video/video_relay_log.h"

namespace kestrix {

// Does not own the socket, so it must be dropped before the socket is deleted. The backlog it
// reports is what Qt has queued but not yet written out.
class RtpH264RelayWorker::PlayerSocket final : public RtpH264RelayCore::Player {
  public:
    explicit PlayerSocket(QTcpSocket* socket) : _socket(socket) {}
    void write(const QByteArray& bytes) override { _socket->write(bytes); }
    std::int64_t unsentBytes() const override { return _socket->bytesToWrite(); }

  private:
    QTcpSocket* _socket;
};

namespace {

// Where the video socket listens: on the one interface the listen address names when it is an
// address of this machine, so that "127.0.0.1" keeps the port off the network; on every
// interface for "0.0.0.0", a multicast group or any other host.
QHostAddress receiveAddress(const QString& host) {
    // QHostAddress does no name lookup, so a host name parses to a null address and ends up on
    // every interface.
    const QHostAddress address(host);
    if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol || address.isMulticast() ||
        address == QHostAddress(QHostAddress::AnyIPv4))
        return QHostAddress(QHostAddress::AnyIPv4);
    if (address.isLoopback() || QNetworkInterface::allAddresses().contains(address)) return address;
    return QHostAddress(QHostAddress::AnyIPv4);
}

}  // namespace

RtpH264RelayWorker::RtpH264RelayWorker(RtpH264RelayCore::Options options, std::function<void()> onPlayerWanted)
    : _core(systemClock(), options, std::move(onPlayerWanted)) {}

RtpH264RelayWorker::~RtpH264RelayWorker() = default;

std::expected<quint16, QString> RtpH264RelayWorker::start(const QString& host, quint16 port) {
    stop();
    _core.begin();
    _udp = new QUdpSocket(this);
    if (!_udp->bind(receiveAddress(host), port)) {
        // The text is copied out first because stop() deletes the socket it comes from.
        const QString error = _udp->errorString();
        stop();
        return std::unexpected(error);
    }
    QObject::connect(_udp, &QUdpSocket::readyRead, this, [this] { readDatagrams(); });
    const QHostAddress group(host);
    if (!group.isNull() && group.isMulticast() && !_udp->joinMulticastGroup(group)) {
        // The socket stays open until the next start or stop.
        return std::unexpected(_udp->errorString());
    }
    _server = new QTcpServer(this);
    // Port 0 lets the system pick a free port, and LocalHost keeps the server unreachable from
    // other machines.
    if (!_server->listen(QHostAddress::LocalHost, 0)) {
        const QString error = _server->errorString();
        stop();
        return std::unexpected(error);
    }
    QObject::connect(_server, &QTcpServer::newConnection, this, [this] { acceptPlayers(); });
    qCInfo(lcVideoRelay) << "receiving RTP on UDP" << port << "serving on TCP" << _server->serverPort();
    return _server->serverPort();
}

void RtpH264RelayWorker::stop() {
    _core.end();
    if (_udp != nullptr) {
        _udp->close();
        delete std::exchange(_udp, nullptr);
    }
    _player.reset();
    if (_playerSocket != nullptr) {
        QTcpSocket* socket = std::exchange(_playerSocket, nullptr);
        // abort() can emit disconnected at once; with the pointer already cleared and the
        // connections cut, forgetPlayer() does nothing for this socket.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    if (_server != nullptr) {
        _server->close();
        // Sockets taken from the server are its children and are destroyed with it, so the player
        // is released before this point.
        delete std::exchange(_server, nullptr);
    }
}

void RtpH264RelayWorker::readDatagrams() {
    // Testing the pointer on every pass ends the loop if handling a datagram led to stop().
    while (_udp != nullptr && _udp->hasPendingDatagrams()) {
        const qint64 size = _udp->pendingDatagramSize();
        if (size < 0) break;
        _datagram.resize(size);
        const qint64 read = _udp->readDatagram(_datagram.data(), size);
        if (read < 0) break;
        _datagram.resize(read);
        _core.onDatagram(_datagram);
    }
}

void RtpH264RelayWorker::acceptPlayers() {
    while (_server != nullptr && _server->hasPendingConnections()) {
        QTcpSocket* socket = _server->nextPendingConnection();
        if (!_core.mayAcceptPlayer()) {
            // Only the player being opened may connect.
            qCInfo(lcVideoRelay) << "refused a player connection nobody asked for";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (_playerSocket != nullptr) {
            QTcpSocket* previous = std::exchange(_playerSocket, nullptr);
            previous->disconnect(this);
            previous->abort();
            previous->deleteLater();
        }
        _playerSocket = socket;
        _player = std::make_unique<PlayerSocket>(socket);
        _core.playerConnected(_player.get());
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Whatever the player sends is read and discarded, so it cannot pile up in the socket's
        // buffer.
        QObject::connect(socket, &QTcpSocket::readyRead, this, [socket] { socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forgetPlayer(socket); });
        QObject::connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { forgetPlayer(socket); });
    }
}

void RtpH264RelayWorker::forgetPlayer(QTcpSocket* socket) {
    // One failure can raise both errorOccurred and disconnected; the second call, or one from a
    // replaced socket, stops here.
    if (socket != _playerSocket) return;
    _core.playerLost(_player.get());
    _player.reset();
    _playerSocket = nullptr;
    socket->disconnect(this);
    socket->deleteLater();
}

}  // namespace kestrix
