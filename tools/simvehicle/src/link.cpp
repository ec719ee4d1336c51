/*
 * Picks the transport for the configured link kind and hands it the receive callback; host matters
 * to the UDP client alone.
 */
#include "link.h"

#include <stdexcept>

namespace kestrix::sim {

std::unique_ptr<Link> open_link(asio::io_context& io, const LinkConfig& config, Link::Receive receive) {
  switch (config.kind) {
    case LinkConfig::Kind::udp_client: return open_udp_client(io, config.host, config.port, std::move(receive));
    case LinkConfig::Kind::udp_server: return open_udp_server(io, config.port, std::move(receive));
    case LinkConfig::Kind::tcp_server: return open_tcp_server(io, config.port, std::move(receive));
    case LinkConfig::Kind::pty: return open_pty(io, std::move(receive));
  }
  // Reached only if kind holds none of the values above.
  throw std::runtime_error("unknown link kind");
}

}  // namespace kestrix::sim
