#pragma once

#include <array>
#include <memory>
#include <string>

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include "mavlink/parser.h"
#include "transport.h"
#include "write_queue.h"

namespace vantrel {

// A serial port. A port that fails (unplugged) is reported down and stays closed.
class SerialTransport final : public Transport, public std::enable_shared_from_this<SerialTransport> {
public:
    // Opens the port at once; throws CoreError (see openSerialPort).
    SerialTransport(asio::io_context& io, std::uint8_t link, std::string path, std::uint32_t baud, Identity identity,
                    TransportEvents& events);

    void start() override;
    void close() override;
    void send(PeerId peer, const Outgoing& message) override;
    void forEachPeer(const std::function<void(PeerId)>& visit) const override;
    std::string describePeer(PeerId peer) const override;

private:
    void read();
    void write();
    void failed();

    std::uint8_t _link;
    std::string _path;
    Identity _identity;
    TransportEvents& _events;
    asio::posix::stream_descriptor _port;
    bool _closed = false;
    std::uint8_t _seq = 0;
    kestrix::mavlink::Parser _parser;
    std::array<std::uint8_t, 4096> _buffer{};
    WriteQueue _queue;
};

}  // namespace vantrel
