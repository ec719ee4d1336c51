#pragma once

#include <string>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include "clock.h"
#include "stream_transport.h"

namespace vantrel {

// A TCP client that keeps its connection: the connect never blocks the caller; a failed or
// broken connection is tried again after a pause, for as long as the link is open.
class TcpTransport final : public StreamTransport<TcpTransport, asio::ip::tcp::socket> {
public:
    TcpTransport(asio::io_context& io, std::uint8_t link, std::string host, std::uint16_t port, Identity identity,
                 TransportEvents& events);

    void start() override;
    void close() override;
    void send(PeerId peer, const Outgoing& message) override;
    void forEachPeer(const std::function<void(PeerId)>& visit) const override;
    std::string describePeer(PeerId peer) const override;

    static constexpr Duration kRetryPause = std::chrono::seconds(1);
    static constexpr Duration kConnectTimeout = std::chrono::seconds(5);

private:
    void connect();
    void connected();
    void broken() override;
    void retryLater();

    std::string _host;
    std::uint16_t _port;
    asio::ip::tcp::resolver _resolver;
    asio::steady_timer _timer;
    bool _up = false;
};

}  // namespace vantrel
