/*
 * Runs one TCP client connection as a chain of asynchronous steps: resolve, connect, read, and
 * after a failure a pause and another connect. Each step's handler holds a shared pointer to the
 * transport and the attempt number it began with, so a late one returns without effect. A single
 * timer serves as connect timeout and as retry pause, while `_up` gates sending and peer listing.
 */
#include "tcp_transport.h"

#include <asio/connect.hpp>

namespace vantrel {

using asio::ip::tcp;

TcpTransport::TcpTransport(asio::io_context& io, std::uint8_t link, std::string host, std::uint16_t port,
                           Identity identity, TransportEvents& events)
    : StreamTransport(io, link, identity, events),
      _host(std::move(host)),
      _port(port),
      _resolver(io),
      _timer(io) {}

void TcpTransport::start() { connect(); }

void TcpTransport::close() {
    // Set before the cancels, because cancelled handlers still run afterwards and must not start a
    // retry.
    _closed = true;
    _up = false;
    _resolver.cancel();
    _timer.cancel();
    asio::error_code ignored;
    _stream.close(ignored);
    _queue.clear();
}

void TcpTransport::connect() {
    const unsigned attempt = ++_attempt;
    // A peer that swallows the connection request must not stall the link for minutes.
    _timer.expires_after(kConnectTimeout);
    _timer.async_wait([self = shared_from_this(), attempt](const asio::error_code& error) {
        // Only closes the socket: the pending connect then ends with an error and its own handler
        // starts the retry. The `_up` test covers a wait that expired just before connected()
        // cancelled it, whose queued handler would otherwise close a live connection.
        if (!error && !self->_closed && attempt == self->_attempt && !self->_up) {
            self->_resolver.cancel();
            asio::error_code ignored;
            self->_stream.close(ignored);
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
                                asio::async_connect(self->_stream, results,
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
    _stream.close(ignored);
    // Raised here as well as in connect(), so handlers of the dropped connection are already out
    // of date during the pause.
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
    _stream.set_option(tcp::no_delay(true), ignored);
    // Half a frame left from the previous connection must not join the first bytes of the new
    // stream.
    _parser.reset();
    _queue.clear();
    read();
}

void TcpTransport::broken() {
    if (!_up) {
        return;
    }
    _up = false;
    retryLater();  // closes the socket before the frames a write may still point at go
    _queue.clear();
    // Sent last, so a listener that calls back finds no peer and the retry already scheduled. A
    // connect that never succeeded goes straight to retryLater() and raises no such event.
    _events.onTransportDown(_link);
}

void TcpTransport::send(PeerId, const Outgoing& message) {
    // Messages sent while the link is down are dropped, not kept for the next connection.
    if (!_up || _closed) {
        return;
    }
    queue(message);
}

void TcpTransport::forEachPeer(const std::function<void(PeerId)>& visit) const {
    if (_up) {
        visit(0);
    }
}

std::string TcpTransport::describePeer(PeerId) const { return _host + ":" + std::to_string(_port); }

}  // namespace vantrel
