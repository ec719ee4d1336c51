#include <array>
#include <stdexcept>

#include <asio/ip/udp.hpp>

#include "link.h"

namespace kestrix::sim {

namespace {

using asio::ip::udp;

// A UDP socket that sends each frame as one datagram to `peer_`. As a client the peer is the
// ground station's address; as a server it is whoever sent the last datagram.
class UdpLink : public Link {
 public:
  UdpLink(asio::io_context& io, Receive receive, bool learn_peer)
      : socket_(io), receive_(std::move(receive)), learn_peer_(learn_peer) {}

  void open(const udp::endpoint& local) {
    asio::error_code ec;
    socket_.open(local.protocol(), ec);
    if (!ec) socket_.bind(local, ec);
    if (ec) throw std::runtime_error("cannot open UDP port " + std::to_string(local.port()) + ": " + ec.message());
    socket_.non_blocking(true, ec);
    read();
  }

  void set_peer(const udp::endpoint& peer) {
    peer_ = peer;
    has_peer_ = true;
  }

  void send(std::span<const std::uint8_t> bytes) override {
    if (!has_peer_) return;
    asio::error_code ec;
    socket_.send_to(asio::buffer(bytes.data(), bytes.size()), peer_, 0, ec);  // a full buffer drops it, like a radio
  }

  std::uint16_t local_port() const override {
    asio::error_code ec;
    return socket_.local_endpoint(ec).port();
  }

 private:
  void read() {
    socket_.async_receive_from(asio::buffer(buffer_), from_, [this](asio::error_code ec, std::size_t n) {
      if (ec == asio::error::operation_aborted) return;
      if (!ec) {
        if (learn_peer_) set_peer(from_);
        receive_(std::span<const std::uint8_t>(buffer_.data(), n));
      }
      read();  // ICMP errors (nobody listening yet) are not fatal
    });
  }

  udp::socket socket_;
  Receive receive_;
  bool learn_peer_;
  udp::endpoint peer_;
  bool has_peer_ = false;
  udp::endpoint from_;
  std::array<std::uint8_t, 65536> buffer_{};
};

}  // namespace

std::unique_ptr<Link> open_udp_client(asio::io_context& io, const std::string& host, std::uint16_t port, Link::Receive receive) {
  asio::error_code ec;
  udp::resolver resolver(io);
  const auto results = resolver.resolve(host, std::to_string(port), ec);
  if (ec || results.empty()) throw std::runtime_error("cannot resolve " + host + ": " + ec.message());
  const udp::endpoint peer = *results.begin();
  auto link = std::make_unique<UdpLink>(io, std::move(receive), false);
  link->open(udp::endpoint(peer.protocol(), 0));
  link->set_peer(peer);
  return link;
}

std::unique_ptr<Link> open_udp_server(asio::io_context& io, std::uint16_t port, Link::Receive receive) {
  auto link = std::make_unique<UdpLink>(io, std::move(receive), true);
  link->open(udp::endpoint(udp::v4(), port));
  return link;
}

}  // namespace kestrix::sim
