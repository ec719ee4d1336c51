#pragma once

// Simulated vehicles for the loopback link tests: a UDP link to the core's port and the
// vehicle's own settings.

#include <cstdint>

#include "simvehicle/simulator.h"

namespace vantrel::test {

inline constexpr double kSpeedup = 20;

inline kestrix::sim::LinkConfig udpTo(std::uint16_t port) {
    kestrix::sim::LinkConfig link;
    link.kind = kestrix::sim::LinkConfig::Kind::udp_client;
    link.port = port;
    return link;
}

inline kestrix::sim::VehicleConfig vehicle(kestrix::sim::Autopilot autopilot, std::uint8_t sysid = 1) {
    kestrix::sim::VehicleConfig v;
    v.autopilot = autopilot;
    v.sysid = sysid;
    return v;
}

}  // namespace vantrel::test
