/*
 * Gives short display texts for the simulator's autopilots, vehicle kinds and links.
 */
#include "simvehicle/link_config.h"
#include "simvehicle/vehicle_config.h"

namespace kestrix::sim {

const char* to_string(Autopilot autopilot) noexcept {
  return autopilot == Autopilot::px4 ? "PX4" : "ArduPilot";
}

const char* to_string(VehicleKind kind) noexcept {
  switch (kind) {
    case VehicleKind::copter: return "copter";
    case VehicleKind::plane: return "plane";
    case VehicleKind::rover: return "rover";
    case VehicleKind::sub: return "sub";
  }
  // Reached only by a value outside the enumeration; with no default case, compilers can warn when
  // a new kind lacks its text.
  return "?";
}

// Only the UDP client names a host, since the servers just listen on a port.
std::string describe(const LinkConfig& link) {
  switch (link.kind) {
    case LinkConfig::Kind::udp_client: return "udp-client " + link.host + ":" + std::to_string(link.port);
    case LinkConfig::Kind::udp_server: return "udp-server " + std::to_string(link.port);
    case LinkConfig::Kind::tcp_server: return "tcp-server " + std::to_string(link.port);
    case LinkConfig::Kind::pty: return "pty";
  }
  return "?";
}

}  // namespace kestrix::sim
