#include "serial_transport.h"

#include "serial_port.h"

namespace vantrel {

SerialTransport::SerialTransport(asio::io_context& io, std::uint8_t link, std::string path, std::uint32_t baud,
                                 Identity identity, TransportEvents& events)
    : StreamTransport(io, link, identity, events), _path(std::move(path)) {
    _stream.assign(openSerialPort(_path, baud));
}

void SerialTransport::start() { read(); }

void SerialTransport::close() {
    _closed = true;
    asio::error_code ignored;
    _stream.close(ignored);
    _queue.clear();
}

void SerialTransport::broken() {
    if (_closed) {
        return;
    }
    close();
    _events.onTransportDown(_link);
}

void SerialTransport::send(PeerId, const Outgoing& message) {
    if (_closed) {
        return;
    }
    queue(message);
}

void SerialTransport::forEachPeer(const std::function<void(PeerId)>& visit) const {
    if (!_closed) {
        visit(0);
    }
}

std::string SerialTransport::describePeer(PeerId) const { return _path; }

}  // namespace vantrel
