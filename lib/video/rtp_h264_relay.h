#pragma once

#include <QString>
#include <QtGlobal>
#include <expected>
#include <memory>
#include <variant>

#include <qcoro/qcorotask.h>

#include "core/stream.h"
#include "video/rtp_h264_relay_core.h"

class QThread;

namespace kestrix {

class RtpH264RelayWorker;

// Receives RTP H.264 on UDP (unicast, or a multicast group when the host is one) and serves it
// as a paced MPEG transport stream to one player on a loopback TCP port. The sockets and every
// packet are handled on the relay's own thread; start, stop and playerWanted belong to the
// event loop that made the relay.
class RtpH264Relay {
  public:
    using Options = RtpH264RelayCore::Options;

    explicit RtpH264Relay(Options options = {});
    ~RtpH264Relay();
    RtpH264Relay(const RtpH264Relay&) = delete;
    RtpH264Relay& operator=(const RtpH264Relay&) = delete;

    // Stops what runs, listens on UDP `port` on every IPv4 interface (joining `host` when it is a
    // multicast address) and opens the loopback server. Returns its TCP port, or the socket error.
    QCoro::Task<std::expected<quint16, QString>> start(QString host, quint16 port);
    // Releases the sockets and timers.
    QCoro::Task<void> stop();

    // One signal, at most per player grace, while frames arrive and no player is connected.
    Stream<std::monostate> playerWanted() const;

  private:
    std::shared_ptr<StreamController<std::monostate>> _playerWanted;
    QThread* _thread;
    RtpH264RelayWorker* _worker;
};

}  // namespace kestrix
