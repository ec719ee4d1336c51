#pragma once

#include <array>
#include <memory>
#include <string>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include "clock.h"
#include "mavlink/parser.h"
#include "transport.h"
#include "write_queue.h"

namespace vantrel {

// A TCP client that keeps its connection: the connect never blocks the caller; a failed or
// broken connection is tried again after a pause, for as long as the link is open.
class TcpTransport final : public Transport, public std::enable_shared_from_this<TcpTransport> {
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
    void lost();
    void retryLater();
    void read();
    void write();

    std::uint8_t _link;
    std::string _host;
    std::uint16_t _port;
    Identity _identity;
    TransportEvents& _events;
    asio::ip::tcp::resolver _resolver;
    asio::ip::tcp::socket _socket;
    asio::steady_timer _timer;
    bool _closed = false;
    bool _up = false;
    unsigned _attempt = 0;  // tells the handlers of an abandoned attempt apart
    std::uint8_t _seq = 0;
    kestrix::mavlink::Parser _parser;
    std::array<std::uint8_t, 4096> _buffer{};
    WriteQueue _queue;
};

}  // namespace vantrel
