#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include <asio/buffer.hpp>
#include <asio/io_context.hpp>
#include <asio/write.hpp>

#include "mavlink/parser.h"
#include "transport.h"
#include "write_queue.h"

namespace vantrel {

// What TCP and serial links share: one peer (0) on a byte stream, frames in through one parser
// and out one write at a time. The handlers of an abandoned connection (an older `_attempt`)
// and of a closed transport do nothing.
template <class Derived, class Stream>
class StreamTransport : public Transport, public std::enable_shared_from_this<Derived> {
protected:
    StreamTransport(asio::io_context& io, std::uint8_t link, Identity identity, TransportEvents& events)
        : _link(link), _identity(identity), _events(events), _stream(io) {}

    // A read or write failed: the connection is gone.
    virtual void broken() = 0;

    void read() {
        _stream.async_read_some(asio::buffer(_buffer), [this, self = this->shared_from_this(), attempt = _attempt](
                                                           const asio::error_code& error, std::size_t size) {
            if (_closed || attempt != _attempt) {
                return;
            }
            if (error) {
                broken();
                return;
            }
            const std::span<const std::uint8_t> bytes(_buffer.data(), size);
            _parser.feed(
                bytes,
                [&](const kestrix::mavlink::Frame& frame) {
                    if (!_closed) {
                        _events.onFrame(_link, 0, frame);
                    }
                },
                [&](const kestrix::mavlink::Frame& frame) {
                    if (!_closed) {
                        _events.onUncheckedFrame(_link, 0, frame);
                    }
                });
            if (!_closed && attempt == _attempt) {
                read();
            }
        });
    }

    // Frames `message` and queues it behind the write in flight.
    void queue(const Outgoing& message) {
        kestrix::mavlink::FrameBuffer frame;
        const std::size_t size = frameOutgoing(message, _identity.system, _identity.component, _seq++, frame);
        if (_queue.push(std::span<const std::uint8_t>(frame.data(), size))) {
            write();
        }
    }

    std::uint8_t _link;
    Identity _identity;
    TransportEvents& _events;
    Stream _stream;
    bool _closed = false;
    unsigned _attempt = 0;  // counts connection attempts: tells an abandoned one's handlers apart
    std::uint8_t _seq = 0;
    kestrix::mavlink::Parser _parser;
    std::array<std::uint8_t, 4096> _buffer{};
    WriteQueue _queue;

private:
    void write() {
        asio::async_write(_stream, asio::buffer(_queue.front()),
                          [this, self = this->shared_from_this(), attempt = _attempt](
                              const asio::error_code& error, std::size_t) {
                              if (_closed || attempt != _attempt) {
                                  return;
                              }
                              if (error) {
                                  broken();
                                  return;
                              }
                              if (_queue.pop()) {
                                  write();
                              }
                          });
    }
};

}  // namespace vantrel
