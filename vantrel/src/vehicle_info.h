#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "clock.h"
#include "command_sender.h"
#include "kestrix_core.h"
#include "mavlink/frame.h"
#include "mavlink/messages.h"
#include "message_sink.h"
#include "request_message_slots.h"
#include "vehicle_registry.h"

namespace vantrel {

// What the core knows of each vehicle's identity: autopilot and type from its heartbeat, and
// versions and capabilities from AUTOPILOT_VERSION, which it asks for on request: with
// MAV_CMD_REQUEST_MESSAGE, and with the older MAV_CMD_REQUEST_AUTOPILOT_CAPABILITIES when the
// vehicle refuses that or stays silent, alternating up to `attempts` sends.
class VehicleIdentities {
  public:
    struct Settings {
        Duration retryTimeout = std::chrono::milliseconds(1500);
        int attempts = 3;
    };

    VehicleIdentities(MessageSink& sink, RequestMessageSlots& slots, std::uint8_t ourSystem,
                      std::uint8_t ourComponent, Settings settings);

    // The record as known now; version_valid stays 0 until AUTOPILOT_VERSION has come.
    KestrixVehicleInfo record(const Vehicle& vehicle) const;
    std::optional<std::uint64_t> capabilities(VehicleKey vehicle) const;

    void request(const CommandTarget& target, TimePoint now);

    // A frame of the vehicle's autopilot: the new record when it brought AUTOPILOT_VERSION.
    std::optional<KestrixVehicleInfo> onFrame(const Vehicle& vehicle, const kestrix::mavlink::Frame& frame,
                                              TimePoint now);
    void poll(TimePoint now);
    void forget(VehicleKey vehicle);

  private:
    struct Asking {
        CommandTarget target;
        int attempt = 0;
        bool sent = false;  // false: waiting for the vehicle's REQUEST_MESSAGE slot
        TimePoint deadline{};
    };

    void send(Asking& asking, TimePoint now);

    MessageSink& _sink;
    RequestMessageSlots& _slots;
    std::uint8_t _ourSystem;
    std::uint8_t _ourComponent;
    Settings _settings;
    std::map<VehicleKey, kestrix::mavlink::AutopilotVersion> _versions;
    std::map<VehicleKey, Asking> _asking;
};

}  // namespace vantrel
