/*
 * Declares the object that holds the relay's UDP socket, TCP server and single current player,
 * with start() and stop() as controls and private handlers run by socket signals.
 */
#pragma once

#include <QObject>
#include <QString>
#include <expected>
#include <functional>

#include "video/rtp_h264_relay_core.h"

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace kestrix {

// The relay's sockets, living on the relay's thread around its core.
class RtpH264RelayWorker final : public QObject {
  public:
    RtpH264RelayWorker(RtpH264RelayCore::Options options, std::function<void()> onPlayerWanted);
    ~RtpH264RelayWorker() override;

    // Returns the TCP port for the player or the socket's error text; a running relay is stopped
    // first.
    std::expected<quint16, QString> start(const QString& host, quint16 port);
    void stop();

  private:
    class PlayerSocket;

    void readDatagrams();
    void acceptPlayers();
    void forgetPlayer(QTcpSocket* socket);

    RtpH264RelayCore _core;
    QUdpSocket* _udp = nullptr;
    QTcpServer* _server = nullptr;
    QTcpSocket* _playerSocket = nullptr;
    std::unique_ptr<RtpH264RelayCore::Player> _player;
    QByteArray _datagram;
};

}  // namespace kestrix
