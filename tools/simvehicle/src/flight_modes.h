#pragma once

#include <cstdint>
#include <span>

#include "simvehicle/vehicle_config.h"

namespace kestrix::sim {

// What the simulated vehicle does in a flight mode; each autopilot's modes map onto these.
enum class Behaviour {
  manual,    // pilot-flown modes: with nobody at the sticks it keeps its position
  hold,      // stop and hold (copter, rover, sub) or circle (plane) where it is
  guided,    // fly to a commanded target and hold there
  takeoff,   // climb to the take-off altitude
  land,      // descend where it is, disarm on the ground
  return_home,
  mission,
  surface,   // sub: rise to the surface
};

struct ModeInfo {
  std::uint32_t custom_mode;
  const char* name;
  Behaviour behaviour;
};

// The flight modes of one autopilot and vehicle kind, with their custom mode numbers.
class ModeTable {
 public:
  static const ModeTable& of(Autopilot autopilot, VehicleKind kind);

  const ModeInfo* find(std::uint32_t custom_mode) const noexcept;
  // The mode this autopilot enters for a behaviour (e.g. after take-off, on a land command).
  std::uint32_t mode_for(Behaviour behaviour) const noexcept;
  std::uint32_t initial_mode() const noexcept { return initial_; }
  std::span<const ModeInfo> modes() const noexcept { return modes_; }

  ModeTable(std::span<const ModeInfo> modes, std::uint32_t initial, std::span<const std::pair<Behaviour, std::uint32_t>> preferred)
      : modes_(modes), initial_(initial), preferred_(preferred) {}

 private:
  std::span<const ModeInfo> modes_;
  std::uint32_t initial_;
  std::span<const std::pair<Behaviour, std::uint32_t>> preferred_;
};

// HEARTBEAT.base_mode for a behaviour: custom mode enabled, plus what kind of control is active.
std::uint8_t base_mode_for(Behaviour behaviour, bool armed) noexcept;

}  // namespace kestrix::sim
