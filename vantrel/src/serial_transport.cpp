#include "serial_transport.h"

#include <asio/write.hpp>

#include "serial_port.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

SerialTransport::SerialTransport(asio::io_context& io, std::uint8_t link, std::string path, std::uint32_t baud,
                                 Identity identity, TransportEvents& events)
    : _link(link), _path(std::move(path)), _identity(identity), _events(events), _port(io) {
    _port.assign(openSerialPort(_path, baud));
}

void SerialTransport::start() { read(); }

void SerialTransport::close() {
    _closed = true;
    asio::error_code ignored;
    _port.close(ignored);
    _queue.clear();
}

void SerialTransport::failed() {
    if (_closed) {
        return;
    }
    close();
    _events.onTransportDown(_link);
}

void SerialTransport::read() {
    _port.async_read_some(asio::buffer(_buffer), [self = shared_from_this()](const asio::error_code& error,
                                                                             std::size_t size) {
        if (self->_closed) {
            return;
        }
        if (error) {
            self->failed();
            return;
        }
        self->_parser.feed(std::span<const std::uint8_t>(self->_buffer.data(), size), [&](const mav::Frame& frame) {
            if (!self->_closed) {
                self->_events.onFrame(self->_link, 0, frame);
            }
        });
        if (!self->_closed) {
            self->read();
        }
    });
}

void SerialTransport::send(PeerId, const Outgoing& message) {
    if (_closed) {
        return;
    }
    mav::FrameBuffer frame;
    const std::size_t size = frameOutgoing(message, _identity.system, _identity.component, _seq++, frame);
    if (_queue.push(std::span<const std::uint8_t>(frame.data(), size))) {
        write();
    }
}

void SerialTransport::write() {
    asio::async_write(_port, asio::buffer(_queue.front()),
                      [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                          if (self->_closed) {
                              return;
                          }
                          if (error) {
                              self->failed();
                              return;
                          }
                          if (self->_queue.pop()) {
                              self->write();
                          }
                      });
}

void SerialTransport::forEachPeer(const std::function<void(PeerId)>& visit) const {
    if (!_closed) {
        visit(0);
    }
}

std::string SerialTransport::describePeer(PeerId) const { return _path; }

}  // namespace vantrel
