#include "tcp_transport.h"

#include <asio/connect.hpp>
#include <asio/write.hpp>

namespace vantrel {

namespace mav = kestrix::mavlink;
using asio::ip::tcp;

TcpTransport::TcpTransport(asio::io_context& io, std::uint8_t link, std::string host, std::uint16_t port,
                           Identity identity, TransportEvents& events)
    : _link(link),
      _host(std::move(host)),
      _port(port),
      _identity(identity),
      _events(events),
      _resolver(io),
      _socket(io),
      _timer(io) {}

void TcpTransport::start() { connect(); }

void TcpTransport::close() {
    _closed = true;
    _up = false;
    _resolver.cancel();
    _timer.cancel();
    asio::error_code ignored;
    _socket.close(ignored);
    _queue.clear();
}

void TcpTransport::connect() {
    const unsigned attempt = ++_attempt;
    // A peer that swallows the connection request must not stall the link for minutes.
    _timer.expires_after(kConnectTimeout);
    _timer.async_wait([self = shared_from_this(), attempt](const asio::error_code& error) {
        if (!error && !self->_closed && attempt == self->_attempt && !self->_up) {
            self->_resolver.cancel();
            asio::error_code ignored;
            self->_socket.close(ignored);
        }
    });
    _resolver.async_resolve(_host, std::to_string(_port),
                            [self = shared_from_this(), attempt](const asio::error_code& error,
                                                                 const tcp::resolver::results_type& results) {
                                if (self->_closed || attempt != self->_attempt) {
                                    return;
                                }
                                if (error) {
                                    self->retryLater();
                                    return;
                                }
                                asio::async_connect(self->_socket, results,
                                                    [self, attempt](const asio::error_code& connectError,
                                                                    const tcp::endpoint&) {
                                                        if (self->_closed || attempt != self->_attempt) {
                                                            return;
                                                        }
                                                        if (connectError) {
                                                            self->retryLater();
                                                            return;
                                                        }
                                                        self->connected();
                                                    });
                            });
}

void TcpTransport::retryLater() {
    asio::error_code ignored;
    _socket.close(ignored);
    const unsigned attempt = ++_attempt;
    _timer.expires_after(kRetryPause);
    _timer.async_wait([self = shared_from_this(), attempt](const asio::error_code& error) {
        if (!error && !self->_closed && attempt == self->_attempt) {
            self->connect();
        }
    });
}

void TcpTransport::connected() {
    _up = true;
    _timer.cancel();
    asio::error_code ignored;
    _socket.set_option(tcp::no_delay(true), ignored);
    _parser.reset();
    _queue.clear();
    read();
}

void TcpTransport::lost() {
    if (!_up) {
        return;
    }
    _up = false;
    retryLater();  // closes the socket before the frames a write may still point at go
    _queue.clear();
    _events.onTransportDown(_link);
}

void TcpTransport::read() {
    _socket.async_read_some(asio::buffer(_buffer), [self = shared_from_this(), attempt = _attempt](
                                                       const asio::error_code& error, std::size_t size) {
        if (self->_closed || attempt != self->_attempt) {
            return;
        }
        if (error) {
            self->lost();
            return;
        }
        self->_parser.feed(std::span<const std::uint8_t>(self->_buffer.data(), size), [&](const mav::Frame& frame) {
            if (!self->_closed) {
                self->_events.onFrame(self->_link, 0, frame);
            }
        });
        if (!self->_closed && attempt == self->_attempt) {
            self->read();
        }
    });
}

void TcpTransport::send(PeerId, const Outgoing& message) {
    if (!_up || _closed) {
        return;
    }
    mav::FrameBuffer frame;
    const std::size_t size = frameOutgoing(message, _identity.system, _identity.component, _seq++, frame);
    if (_queue.push(std::span<const std::uint8_t>(frame.data(), size))) {
        write();
    }
}

void TcpTransport::write() {
    asio::async_write(_socket, asio::buffer(_queue.front()),
                      [self = shared_from_this(), attempt = _attempt](const asio::error_code& error, std::size_t) {
                          if (self->_closed || attempt != self->_attempt) {
                              return;
                          }
                          if (error) {
                              self->lost();
                              return;
                          }
                          if (self->_queue.pop()) {
                              self->write();
                          }
                      });
}

void TcpTransport::forEachPeer(const std::function<void(PeerId)>& visit) const {
    if (_up) {
        visit(0);
    }
}

std::string TcpTransport::describePeer(PeerId) const { return _host + ":" + std::to_string(_port); }

}  // namespace vantrel
