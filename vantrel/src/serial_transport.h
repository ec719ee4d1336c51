#pragma once

#include <string>

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include "stream_transport.h"

namespace vantrel {

// A serial port. A port that fails (unplugged) is reported down and stays closed.
class SerialTransport final : public StreamTransport<SerialTransport, asio::posix::stream_descriptor> {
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
    void broken() override;

    std::string _path;
};

}  // namespace vantrel
