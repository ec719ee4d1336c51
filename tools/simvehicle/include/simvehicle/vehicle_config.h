#pragma once

#include <cstdint>
#include <string>

#include "simvehicle/geo.h"

namespace kestrix::sim {

enum class Autopilot { px4, ardupilot };
enum class VehicleKind { copter, plane, rover, sub };

struct VehicleConfig {
  Autopilot autopilot = Autopilot::px4;
  VehicleKind kind = VehicleKind::copter;  // PX4 is simulated as a copter only
  std::uint8_t sysid = 1;
  std::uint8_t compid = 1;
  GeoPoint home{24.0, 121.0, 50.0};
  std::string params_file;        // QGroundControl .params format; empty: the built-in table
  double param_stream_rate = 2000;  // PARAM_VALUEs per simulated second during a list download
  // ArduPilot with its "ignore stream rate" option: REQUEST_DATA_STREAM changes nothing, only
  // SET_MESSAGE_INTERVAL starts a message.
  bool ignores_stream_requests = false;
  std::uint32_t seed = 1;         // for the vehicle's own randomness (sensor noise)
  // Behaves like the real autopilot where that is less kind to a ground station (an ArduPilot
  // starts with MissionBehaviour::ardupilot()).
  bool realistic = false;
  // Streams what a real autopilot streams besides what a ground station needs (memory, power,
  // second attitude estimate, system time, vibration, estimator status, navigation output) and
  // messages of a newer dialect than the one the codec defines.
  // On in realistic mode too.
  bool extra_streams = false;

  bool streams_extras() const noexcept { return extra_streams || realistic; }
};

const char* to_string(Autopilot autopilot) noexcept;
const char* to_string(VehicleKind kind) noexcept;

}  // namespace kestrix::sim
