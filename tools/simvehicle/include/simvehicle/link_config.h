#pragma once

#include <cstdint>
#include <string>

namespace kestrix::sim {

struct LinkConfig {
  enum class Kind {
    udp_client,  // sends to host:port (a ground station listening there), answers whoever replies
    udp_server,  // listens on port, answers the last peer heard
    tcp_server,  // listens on port, serves every connected client
    pty,         // a pseudo-terminal pair; the ground station opens the printed device path
  };
  Kind kind = Kind::udp_client;
  std::string host = "127.0.0.1";
  std::uint16_t port = 14550;  // 0 for a server: pick a free port (see Simulator::local_port)
};

std::string describe(const LinkConfig& link);

// A loopback UDP port nobody uses right now (for tests and benchmarks); throws when there is none.
std::uint16_t free_udp_port();

}  // namespace kestrix::sim
