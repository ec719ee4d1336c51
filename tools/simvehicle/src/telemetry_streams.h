#pragma once

#include <cstdint>
#include <map>

#include "telemetry.h"
#include "vehicle_core.h"

namespace kestrix::sim {

// Which telemetry goes out how often. PX4 streams its defaults to every link; ArduPilot sends
// only its heartbeat until the ground station asks for streams (REQUEST_DATA_STREAM) or for
// single messages (SET_MESSAGE_INTERVAL).
class TelemetryStreams {
 public:
  TelemetryStreams(VehicleCore& core, Telemetry& telemetry);

  void request_data_stream(std::uint8_t stream_id, std::uint16_t rate_hz, bool start);
  // interval_us: > 0 the interval, 0 the autopilot's default, -1 off. Returns a MAV_RESULT.
  std::uint8_t set_message_interval(std::uint32_t id, double interval_us);
  // For MESSAGE_INTERVAL: the interval in microseconds, -1 when the message is off.
  std::int32_t message_interval_us(std::uint32_t id) const;

  void advance();

 private:
  struct Stream {
    SimDuration interval;
    SimTime next;
  };

  void set(std::uint32_t id, SimDuration interval);
  SimDuration default_interval(std::uint32_t id) const;

  VehicleCore& core_;
  Telemetry& telemetry_;
  std::map<std::uint32_t, Stream> streams_;
  // ArduPilot: what the stream requests asked for, the rate a message returns to on interval 0.
  std::map<std::uint32_t, SimDuration> requested_;
};

}  // namespace kestrix::sim
