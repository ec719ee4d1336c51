#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include <asio/io_context.hpp>

#include "simvehicle/link_config.h"

namespace kestrix::sim {

// A vehicle's transport to its ground station. Lives on the simulator's I/O thread.
class Link {
 public:
  using Receive = std::function<void(std::span<const std::uint8_t>)>;

  virtual ~Link() = default;
  // One frame; a UDP link sends it as one datagram. Dropped when the transport cannot take it.
  virtual void send(std::span<const std::uint8_t> bytes) = 0;
  virtual std::uint16_t local_port() const { return 0; }
  virtual std::string device_path() const { return {}; }
  // Closes the connections of the ground stations, as a rebooting vehicle does; a listening
  // transport goes on accepting new ones.
  virtual void drop_connections() {}
};

// Opens the transport; throws std::runtime_error with the reason when it cannot.
std::unique_ptr<Link> open_link(asio::io_context& io, const LinkConfig& config, Link::Receive receive);

std::unique_ptr<Link> open_udp_client(asio::io_context& io, const std::string& host, std::uint16_t port, Link::Receive receive);
std::unique_ptr<Link> open_udp_server(asio::io_context& io, std::uint16_t port, Link::Receive receive);
std::unique_ptr<Link> open_tcp_server(asio::io_context& io, std::uint16_t port, Link::Receive receive);
std::unique_ptr<Link> open_pty(asio::io_context& io, Link::Receive receive);

}  // namespace kestrix::sim
