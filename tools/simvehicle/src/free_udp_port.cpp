/*
 * Finds a free UDP port by binding a loopback socket to port 0, which lets the system choose, and
 * reading the choice back.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "simvehicle/link_config.h"

namespace kestrix::sim {

std::uint16_t free_udp_port() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) throw std::runtime_error("no UDP socket for a free port");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool found = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  if (!found) throw std::runtime_error("no free UDP port on loopback");
  // The socket is already closed, so nothing reserves the port until the caller binds it.
  return ntohs(address.sin_port);
}

}  // namespace kestrix::sim
